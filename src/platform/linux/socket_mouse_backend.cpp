// The virtual mouse program reached through its Unix socket; the backend
// over the stream is shared with the Windows client.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.h"
#include "platform/system.h"
#include "platform/virtual/stream_mouse_backend.h"

namespace tarvik {

namespace {

class UnixMouseStream : public MouseStream {
  public:
    explicit UnixMouseStream(UniqueFd socket) : socket_(std::move(socket)) {}

    bool sendAll(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        }
        return true;
    }

    std::size_t receive(std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t count = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return count > 0 ? static_cast<std::size_t>(count) : 0;
        }
    }

    bool waitReadable(std::chrono::milliseconds timeout) override {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{socket_.get(), POLLIN, 0};
            const int ready =
                ::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            return ready > 0;
        }
    }

    void shutdown() override { ::shutdown(socket_.get(), SHUT_RDWR); }

  private:
    UniqueFd socket_;
};

}  // namespace

std::unique_ptr<HidBackend> connectVirtualMouse(const std::string& address, std::string& error) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    if (address.empty() || address.size() >= sizeof socketAddress.sun_path) {
        error = "The virtual mouse address must be a socket path of 1 to " +
                std::to_string(sizeof socketAddress.sun_path - 1) + " bytes.";
        return nullptr;
    }
    std::memcpy(socketAddress.sun_path, address.data(), address.size());

    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        error = std::string("Cannot create a local socket: ") + std::strerror(errno);
        return nullptr;
    }
    int result;
    do {
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&socketAddress),
                           sizeof socketAddress);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        error = "No virtual mouse at " + address + ": " + std::strerror(errno);
        return nullptr;
    }
    // The mouse must be run by this same user.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) < 0 ||
        peer.uid != ::geteuid()) {
        error = "The virtual mouse at " + address + " belongs to another user.";
        return nullptr;
    }
    auto stream = std::make_unique<UnixMouseStream>(std::move(socket));
    MouseFrameReader reader;
    const auto hello = receiveMouseHello(*stream, reader);
    if (!hello) {
        error = "The program at " + address + " did not answer as a virtual mouse.";
        return nullptr;
    }
    return makeStreamMouseBackend(std::move(stream), *hello, std::move(reader),
                                  "virtual-mouse:" + address);
}

}  // namespace tarvik
