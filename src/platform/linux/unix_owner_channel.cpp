#include "platform/linux/unix_owner_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/linux/unique_fd.h"
#include "platform/owner_message.h"

namespace tarvik {

namespace {

using Clock = std::chrono::steady_clock;

std::string errnoText(int error) {
    return std::strerror(error);
}

enum class FolderState { Ready, Missing, Refused };

// The folder must be ours alone: a folder (not a link), owned by this user,
// with no access for group or others.
FolderState checkFolder(const std::filesystem::path& folder, std::string& why) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return FolderState::Missing;
        }
        why = folder.string() + ": " + errnoText(errno);
        return FolderState::Refused;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = folder.string() + " is not a folder";
        return FolderState::Refused;
    }
    if (info.st_uid != ::geteuid()) {
        why = folder.string() + " belongs to another user";
        return FolderState::Refused;
    }
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        why = folder.string() + " can be reached by other users (mode " + mode + ")";
        return FolderState::Refused;
    }
    return FolderState::Ready;
}

bool prepareFolder(const std::filesystem::path& folder, std::string& why) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    const FolderState state = checkFolder(folder, why);
    if (state == FolderState::Missing) {
        why = folder.string() + " vanished";
    }
    return state == FolderState::Ready;
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path, std::string& why) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        why = "the socket path " + text + " is too long";
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::geteuid();
}

enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits for `events` on `fd` until `deadline`, or until `wakeFd` (when not
// -1) is readable.
Wait waitFor(int fd, short events, Clock::time_point deadline, int wakeFd) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Wait::TimedOut;
        }
        std::array<pollfd, 2> fds{pollfd{fd, events, 0}, pollfd{wakeFd, POLLIN, 0}};
        const int result =
            ::poll(fds.data(), wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (result < 0 && errno != EINTR) {
            return Wait::Failed;
        }
        if (result > 0 && wakeFd >= 0 && fds[1].revents != 0) {
            return Wait::Woken;
        }
        if (result > 0 && fds[0].revents != 0) {
            return Wait::Ready;
        }
    }
}

enum class Transfer { Done, TimedOut, Woken, Closed };

Transfer readExactly(int fd, char* data, std::size_t size, Clock::time_point deadline, int wakeFd) {
    std::size_t done = 0;
    while (done < size) {
        const Wait wait = waitFor(fd, POLLIN, deadline, wakeFd);
        if (wait != Wait::Ready) {
            return wait == Wait::TimedOut ? Transfer::TimedOut
                   : wait == Wait::Woken  ? Transfer::Woken
                                          : Transfer::Closed;
        }
        const ssize_t count = ::recv(fd, data + done, size - done, 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (count <= 0) {
            return Transfer::Closed;
        }
        done += static_cast<std::size_t>(count);
    }
    return Transfer::Done;
}

Transfer writeAll(int fd, std::string_view data, Clock::time_point deadline, int wakeFd) {
    while (!data.empty()) {
        const Wait wait = waitFor(fd, POLLOUT, deadline, wakeFd);
        if (wait != Wait::Ready) {
            return wait == Wait::TimedOut ? Transfer::TimedOut
                   : wait == Wait::Woken  ? Transfer::Woken
                                          : Transfer::Closed;
        }
        const ssize_t count = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (count <= 0) {
            return Transfer::Closed;
        }
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return Transfer::Done;
}

// One message: its header, then its text. Nothing when the peer closed, was
// too slow, sent too much or sent something that is not UTF-8.
std::optional<std::string> readMessage(int fd, Clock::time_point deadline, int wakeFd,
                                       Transfer& outcome) {
    std::array<std::uint8_t, kOwnerMessageHeaderBytes> header{};
    outcome =
        readExactly(fd, reinterpret_cast<char*>(header.data()), header.size(), deadline, wakeFd);
    if (outcome != Transfer::Done) {
        return std::nullopt;
    }
    const std::uint32_t length = decodeOwnerMessageLength(header);
    if (length > kMaxOwnerMessageBytes) {
        return std::nullopt;
    }
    std::string text(length, '\0');
    outcome = readExactly(fd, text.data(), text.size(), deadline, wakeFd);
    if (outcome != Transfer::Done || !isValidUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

class UnixOwnerLock final : public OwnerLock {
  public:
    UnixOwnerLock(std::string name, UniqueFd file)
        : name_(std::move(name)), file_(std::move(file)) {}
    const std::string& name() const override { return name_; }

  private:
    std::string name_;
    UniqueFd file_;  // closing it drops the flock
};

class UnixOwnerServer final : public OwnerServer {
  public:
    UnixOwnerServer(std::filesystem::path socketPath, UniqueFd listener, UniqueFd wake,
                    OwnerChannel::RequestHandler handler, std::chrono::milliseconds clientTimeout)
        : socketPath_(std::move(socketPath)),
          clientTimeout_(clientTimeout),
          listener_(std::move(listener)),
          wake_(std::move(wake)),
          handler_(std::move(handler)),
          thread_([this] { run(); }) {}

    ~UnixOwnerServer() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
        // The lock is still held, so the socket file is still ours.
        ::unlink(socketPath_.c_str());
    }

  private:
    void run() {
        const auto forever = Clock::time_point::max();
        for (;;) {
            const Wait wait = waitFor(listener_.get(), POLLIN, forever, wake_.get());
            if (wait == Wait::Woken || wait == Wait::Failed) {
                return;
            }
            UniqueFd client(
                ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!client || !peerIsThisUser(client.get())) {
                continue;
            }
            if (!answer(client.get())) {
                return;
            }
        }
    }

    // False when the server was told to stop meanwhile.
    bool answer(int client) {
        const auto deadline = Clock::now() + clientTimeout_;
        Transfer outcome;
        const auto request = readMessage(client, deadline, wake_.get(), outcome);
        if (!request) {
            return outcome != Transfer::Woken;
        }
        std::string reply;
        try {
            reply = handler_(*request);
        } catch (...) {
            return true;
        }
        if (!ownerMessageProblem(reply).empty()) {
            return true;
        }
        return writeAll(client, frameOwnerMessage(reply), deadline, wake_.get()) != Transfer::Woken;
    }

    std::filesystem::path socketPath_;
    std::chrono::milliseconds clientTimeout_;
    UniqueFd listener_;
    UniqueFd wake_;
    OwnerChannel::RequestHandler handler_;
    std::thread thread_;
};

class UnixOwnerChannel final : public OwnerChannel {
  public:
    UnixOwnerChannel(std::filesystem::path folder, std::chrono::milliseconds clientTimeout)
        : folder_(std::move(folder)), clientTimeout_(clientTimeout) {}

    OwnerLockResult acquire(const std::string& name) override {
        OwnerLockResult result;
        std::string why;
        if (!isOwnerName(name)) {
            result.message = "could not create the lock: \"" + name + "\" is not an owner name";
            return result;
        }
        if (!prepareFolder(folder_, why)) {
            result.message = "could not create the lock: " + why;
            return result;
        }
        const std::filesystem::path path = folder_ / (name + ".lock");
        UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file) {
            result.message =
                "could not create the lock: " + path.string() + ": " + errnoText(errno);
            return result;
        }
        int locked;
        do {
            locked = ::flock(file.get(), LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            if (errno == EWOULDBLOCK) {
                result.status = OwnerLockStatus::Held;
                result.message = "held by another process";
            } else {
                result.message =
                    "could not create the lock: " + path.string() + ": " + errnoText(errno);
            }
            return result;
        }
        result.status = OwnerLockStatus::Acquired;
        result.lock = std::make_unique<UnixOwnerLock>(name, std::move(file));
        return result;
    }

    std::unique_ptr<OwnerServer> serve(const OwnerLock& lock, RequestHandler handler,
                                       std::string& error) override {
        const std::filesystem::path path = folder_ / (lock.name() + ".sock");
        const auto address = socketAddress(path, error);
        if (!address) {
            return nullptr;
        }
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!listener || !wake) {
            error = "cannot open the control socket: " + errnoText(errno);
            return nullptr;
        }
        // Whoever held the lock before us has gone: a socket file left
        // behind is stale.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error =
                "cannot remove the old control socket " + path.string() + ": " + errnoText(errno);
            return nullptr;
        }
        // The folder admits nobody else already; the socket's own mode is
        // narrowed right after (umask is the whole process's, so not that).
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0) {
            error = "cannot listen at " + path.string() + ": " + errnoText(errno);
            return nullptr;
        }
        if (::chmod(path.c_str(), 0600) != 0 || ::listen(listener.get(), 8) != 0) {
            error = "cannot listen at " + path.string() + ": " + errnoText(errno);
            ::unlink(path.c_str());
            return nullptr;
        }
        return std::make_unique<UnixOwnerServer>(path, std::move(listener), std::move(wake),
                                                 std::move(handler), clientTimeout_);
    }

    OwnerCallResult call(const std::string& name, const std::string& request,
                         std::chrono::milliseconds timeout) override {
        const auto deadline = Clock::now() + timeout;
        OwnerCallResult result;
        if (!isOwnerName(name)) {
            result.message = "\"" + name + "\" is not an owner name";
            return result;
        }
        if (const std::string problem = ownerMessageProblem(request); !problem.empty()) {
            result.message = "cannot send the request: " + problem;
            return result;
        }
        std::string why;
        switch (checkFolder(folder_, why)) {
            case FolderState::Missing:
                result.status = OwnerCallStatus::NoOwner;
                result.message = "no owner is running";
                return result;
            case FolderState::Refused:
                result.message = "will not use the control folder: " + why;
                return result;
            case FolderState::Ready:
                break;
        }
        const auto address = socketAddress(folder_ / (name + ".sock"), why);
        if (!address) {
            result.message = why;
            return result;
        }
        UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket) {
            result.message = "cannot open a socket: " + errnoText(errno);
            return result;
        }
        for (;;) {
            if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                          sizeof *address) == 0) {
                break;
            }
            if (errno == ENOENT || errno == ECONNREFUSED) {
                result.status = OwnerCallStatus::NoOwner;
                result.message = "no owner is running";
                return result;
            }
            if (errno != EAGAIN && errno != EINTR) {
                result.message = "cannot reach the owner: " + errnoText(errno);
                return result;
            }
            // The owner's queue of waiting clients is full.
            if (Clock::now() >= deadline) {
                result.status = OwnerCallStatus::NoAnswer;
                result.message = "the owner is busy";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!peerIsThisUser(socket.get())) {
            result.message = "the control socket belongs to another user";
            return result;
        }
        Transfer outcome = writeAll(socket.get(), frameOwnerMessage(request), deadline, -1);
        std::optional<std::string> reply;
        if (outcome == Transfer::Done) {
            reply = readMessage(socket.get(), deadline, -1, outcome);
        }
        if (reply) {
            result.status = OwnerCallStatus::Replied;
            result.reply = std::move(*reply);
            return result;
        }
        result.status = OwnerCallStatus::NoAnswer;
        result.message =
            outcome == Transfer::TimedOut
                ? "the owner did not answer within " + std::to_string(timeout.count()) + " ms"
            : outcome == Transfer::Closed ? "the owner closed the connection without a reply"
                                          : "the owner's reply was too large or not UTF-8 text";
        return result;
    }

  private:
    std::filesystem::path folder_;
    std::chrono::milliseconds clientTimeout_;
};

}  // namespace

std::filesystem::path ownerRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "tarvik";
    }
    return "/tmp/tarvik-" + std::to_string(::geteuid());
}

std::unique_ptr<OwnerChannel> makeUnixOwnerChannel(std::filesystem::path folder,
                                                   std::chrono::milliseconds clientTimeout) {
    return std::make_unique<UnixOwnerChannel>(std::move(folder), clientTimeout);
}

std::unique_ptr<OwnerChannel> makeSystemOwnerChannel() {
    return makeUnixOwnerChannel(ownerRuntimeFolder());
}

}  // namespace tarvik
