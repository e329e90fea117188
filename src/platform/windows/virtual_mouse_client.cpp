// The virtual mouse program reached from Windows (under Wine) over loopback
// TCP: the mouse writes ADDRESS.tcp holding "PORT SECRET"; the client
// connects to 127.0.0.1:PORT, sends the secret and is then a client like the
// one at the Unix socket (the backend over the stream is shared).
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string_view>

#include "core/text.h"
#include "platform/system.h"
#include "platform/virtual/mouse_protocol.h"
#include "platform/virtual/stream_mouse_backend.h"

namespace tarvik {

namespace {

constexpr std::size_t kMaxEntranceFile = 256;

bool startWinsock() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class WinsockMouseStream : public MouseStream {
  public:
    explicit WinsockMouseStream(SOCKET socket) : socket_(socket) {}
    ~WinsockMouseStream() override { ::closesocket(socket_); }
    WinsockMouseStream(const WinsockMouseStream&) = delete;
    WinsockMouseStream& operator=(const WinsockMouseStream&) = delete;

    bool sendAll(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
            const int sent = ::send(socket_, reinterpret_cast<const char*>(bytes.data()), chunk, 0);
            if (sent == SOCKET_ERROR || sent <= 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        }
        return true;
    }

    std::size_t receive(std::span<std::uint8_t> buffer) override {
        const int count = ::recv(socket_, reinterpret_cast<char*>(buffer.data()),
                                 static_cast<int>(buffer.size()), 0);
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }

    bool waitReadable(std::chrono::milliseconds timeout) override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval wait{};
        wait.tv_sec = static_cast<long>(timeout.count() / 1000);
        wait.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
        return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
    }

    void shutdown() override { ::shutdown(socket_, SD_BOTH); }

  private:
    SOCKET socket_;
};

struct Entrance {
    std::uint16_t port = 0;
    std::string secret;
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "PORT SECRET" with an optional line end; nothing when it is anything else.
std::optional<Entrance> parseEntrance(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    Entrance entrance;
    const std::string_view port = text.substr(0, space);
    const auto [end, error] =
        std::from_chars(port.data(), port.data() + port.size(), entrance.port);
    const std::string_view secret = text.substr(space + 1);
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() ||
        entrance.port == 0 || secret.size() != kTcpSecretLength ||
        !std::all_of(secret.begin(), secret.end(), isHexDigit)) {
        return std::nullopt;
    }
    entrance.secret = secret;
    return entrance;
}

std::optional<std::string> readSmallFile(const std::string& utf8Path) {
    const std::u16string path = utf8ToUtf16(utf8Path);
    HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string text(kMaxEntranceFile + 1, '\0');
    DWORD count = 0;
    const BOOL read =
        ::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &count, nullptr);
    ::CloseHandle(file);
    if (!read || count > kMaxEntranceFile) {
        return std::nullopt;
    }
    text.resize(count);
    return text;
}

}  // namespace

std::unique_ptr<HidBackend> connectVirtualMouse(const std::string& address, std::string& error) {
    const std::string entranceFile = address + ".tcp";
    const auto text = readSmallFile(entranceFile);
    if (!text) {
        error = "No virtual mouse at " + address + ": cannot read " + entranceFile + ".";
        return nullptr;
    }
    const auto entrance = parseEntrance(*text);
    if (!entrance) {
        error = entranceFile + " does not hold the port and secret of a virtual mouse.";
        return nullptr;
    }
    if (!startWinsock()) {
        error = "Windows Sockets could not be started.";
        return nullptr;
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) {
        error = "Cannot create a TCP socket (error " + std::to_string(::WSAGetLastError()) + ").";
        return nullptr;
    }
    auto stream = std::make_unique<WinsockMouseStream>(socket);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(entrance->port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0) {
        error = "No virtual mouse at " + address + ": the connection to port " +
                std::to_string(entrance->port) + " failed (error " +
                std::to_string(::WSAGetLastError()) + ").";
        return nullptr;
    }
    const auto* secret = reinterpret_cast<const std::uint8_t*>(entrance->secret.data());
    MouseFrameReader reader;
    const auto hello = stream->sendAll({secret, entrance->secret.size()})
                           ? receiveMouseHello(*stream, reader)
                           : std::nullopt;
    if (!hello) {
        error = "The program at " + address + " did not answer as a virtual mouse.";
        return nullptr;
    }
    return makeStreamMouseBackend(std::move(stream), *hello, std::move(reader),
                                  "virtual-mouse:" + address);
}

}  // namespace tarvik
