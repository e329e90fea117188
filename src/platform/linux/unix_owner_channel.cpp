#include "platform/linux/unix_owner_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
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
using std::chrono::milliseconds;

// No limit: how long a client waits for the owner's work on its request.
constexpr milliseconds kNoLimit = milliseconds::max();

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kSocketSuffix = ".sock";

std::string errnoText(int error) {
    return std::strerror(error);
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The longest path a Unix socket address holds, without its final zero.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

std::filesystem::path socketPathFor(const std::filesystem::path& folder, const std::string& name) {
    return folder / (name + std::string(kSocketSuffix));
}

// Why the sockets of `folder` cannot have an address, or empty when they can.
std::string socketPathProblem(const std::filesystem::path& folder) {
    const std::string example = socketPathFor(folder, ownerNameFor("")).string();
    if (example.size() <= kMaxSocketPath) {
        return {};
    }
    return "the control socket's path " + example + " is " + std::to_string(example.size()) +
           " bytes long; a Unix socket's path holds at most " + std::to_string(kMaxSocketPath) +
           " (set XDG_RUNTIME_DIR to a shorter folder of your own)";
}

bool prepareFolder(const std::filesystem::path& folder, std::string& why) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot create " + folder.string() + ": " + errnoText(errno);
        return false;
    }
    const OwnerFolderState state = checkOwnerFolder(folder, ::geteuid(), why);
    if (state == OwnerFolderState::Missing) {
        why = folder.string() + " vanished";
    }
    return state == OwnerFolderState::Ready;
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path, std::string& why) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() > kMaxSocketPath) {
        why = socketPathProblem(path.parent_path());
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

// Waits for `events` on `fd` for at most `limit` (kNoLimit: as long as it
// takes), or until `wakeFd` (when not -1) is readable.
Wait waitFor(int fd, short events, milliseconds limit, int wakeFd) {
    const auto deadline = limit == kNoLimit ? Clock::time_point::max() : Clock::now() + limit;
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return Wait::TimedOut;
            }
            timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        std::array<pollfd, 2> fds{pollfd{fd, events, 0}, pollfd{wakeFd, POLLIN, 0}};
        const int result = ::poll(fds.data(), wakeFd >= 0 ? 2 : 1, timeout);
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

Transfer transferOutcome(Wait wait) {
    return wait == Wait::TimedOut ? Transfer::TimedOut
           : wait == Wait::Woken  ? Transfer::Woken
                                  : Transfer::Closed;
}

// How long a transfer waits for the peer: for its first byte, and then for
// each further progress. Only a peer that stalls is given up, however long
// the whole takes.
struct Patience {
    milliseconds first;
    milliseconds stall;
};

Transfer readExactly(int fd, char* data, std::size_t size, Patience patience, int wakeFd) {
    std::size_t done = 0;
    while (done < size) {
        const Wait wait = waitFor(fd, POLLIN, done == 0 ? patience.first : patience.stall, wakeFd);
        if (wait != Wait::Ready) {
            return transferOutcome(wait);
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

Transfer writeAll(int fd, std::string_view data, milliseconds stall, int wakeFd) {
    while (!data.empty()) {
        const Wait wait = waitFor(fd, POLLOUT, stall, wakeFd);
        if (wait != Wait::Ready) {
            return transferOutcome(wait);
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

// One message: its header, then its text. Nothing when the peer closed,
// stalled, sent too much or sent something that is not UTF-8.
std::optional<std::string> readMessage(int fd, Patience patience, int wakeFd, Transfer& outcome) {
    std::array<std::uint8_t, kOwnerMessageHeaderBytes> header{};
    outcome =
        readExactly(fd, reinterpret_cast<char*>(header.data()), header.size(), patience, wakeFd);
    if (outcome != Transfer::Done) {
        return std::nullopt;
    }
    const std::uint32_t length = decodeOwnerMessageLength(header);
    if (length > kMaxOwnerMessageBytes) {
        return std::nullopt;
    }
    std::string text(length, '\0');
    outcome = readExactly(fd, text.data(), text.size(), {patience.stall, patience.stall}, wakeFd);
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
                    OwnerChannel::RequestHandler handler, milliseconds transferTimeout)
        : socketPath_(std::move(socketPath)),
          transferTimeout_(transferTimeout),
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
        for (;;) {
            const Wait wait = waitFor(listener_.get(), POLLIN, kNoLimit, wake_.get());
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

    // False when the server was told to stop meanwhile. The transfers are
    // bounded, the handler's work is not: the client waits for it.
    bool answer(int client) {
        Transfer outcome;
        const auto request =
            readMessage(client, {transferTimeout_, transferTimeout_}, wake_.get(), outcome);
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
        return writeAll(client, frameOwnerMessage(reply), transferTimeout_, wake_.get()) !=
               Transfer::Woken;
    }

    std::filesystem::path socketPath_;
    milliseconds transferTimeout_;
    UniqueFd listener_;
    UniqueFd wake_;
    OwnerChannel::RequestHandler handler_;
    std::thread thread_;
};

class UnixOwnerChannel final : public OwnerChannel {
  public:
    // A channel with a `problem` refuses every lock and call, saying why.
    UnixOwnerChannel(std::filesystem::path folder, milliseconds transferTimeout,
                     std::string problem = {})
        : folder_(std::move(folder)),
          transferTimeout_(transferTimeout),
          problem_(std::move(problem)) {}

    OwnerLockResult acquire(const std::string& name) override {
        OwnerLockResult result;
        std::string why;
        if (!isOwnerName(name)) {
            why = "\"" + name + "\" is not an owner name";
        } else if (!problem_.empty()) {
            why = problem_;
        } else if (const std::string tooLong = socketPathProblem(folder_); !tooLong.empty()) {
            // Checked here, so that no owner runs whom nobody could reach.
            why = tooLong;
        } else if (prepareFolder(folder_, why)) {
            return lock(name);
        }
        result.message = "could not create the lock: " + why;
        return result;
    }

    std::unique_ptr<OwnerServer> serve(const OwnerLock& lock, RequestHandler handler,
                                       std::string& error) override {
        const std::filesystem::path path = socketPathFor(folder_, lock.name());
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
                                                 std::move(handler), transferTimeout_);
    }

    OwnerCallResult call(const std::string& name, const std::string& request,
                         milliseconds timeout) override {
        OwnerCallResult result;
        if (!isOwnerName(name)) {
            result.message = "\"" + name + "\" is not an owner name";
            return result;
        }
        if (const std::string problem = ownerMessageProblem(request); !problem.empty()) {
            result.message = "cannot send the request: " + problem;
            return result;
        }
        if (!problem_.empty()) {
            result.message = "will not use the control folder: " + problem_;
            return result;
        }
        std::string why;
        switch (checkOwnerFolder(folder_, ::geteuid(), why)) {
            case OwnerFolderState::Missing:
                result.status = OwnerCallStatus::NoOwner;
                result.message = "no owner is running";
                return result;
            case OwnerFolderState::Refused:
                result.message = "will not use the control folder: " + why;
                return result;
            case OwnerFolderState::Ready:
                break;
        }
        const auto address = socketAddress(socketPathFor(folder_, name), why);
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
            // The owner's queue of waiting clients is full: it is alive and
            // busy with others, so this one waits its turn.
            std::this_thread::sleep_for(milliseconds(5));
        }
        if (!peerIsThisUser(socket.get())) {
            result.message = "the control socket belongs to another user";
            return result;
        }
        // The owner may work on the request for as long as it takes; its end
        // of the connection closes if it dies meanwhile.
        Transfer outcome = writeAll(socket.get(), frameOwnerMessage(request), timeout, -1);
        std::optional<std::string> reply;
        if (outcome == Transfer::Done) {
            reply = readMessage(socket.get(), {kNoLimit, timeout}, -1, outcome);
        }
        if (reply) {
            result.status = OwnerCallStatus::Replied;
            result.reply = std::move(*reply);
            return result;
        }
        result.status = OwnerCallStatus::NoAnswer;
        result.message = unansweredCallText(outcome == Transfer::TimedOut ? UnansweredCall::Stalled
                                            : outcome == Transfer::Closed ? UnansweredCall::Closed
                                                                     : UnansweredCall::Malformed,
                                            timeout);
        return result;
    }

  private:
    OwnerLockResult lock(const std::string& name) {
        OwnerLockResult result;
        const std::filesystem::path path = folder_ / (name + std::string(kLockSuffix));
        const auto failed = [&](const std::string& why) {
            result.message = "could not create the lock: " + path.string() + ": " + why;
            return std::move(result);
        };
        UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file) {
            return failed(errnoText(errno));
        }
        // Only a file of ours is a lock others cannot hold or replace.
        struct stat info {};
        if (::fstat(file.get(), &info) != 0) {
            return failed(errnoText(errno));
        }
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            return failed("not a file of this user's own");
        }
        int locked;
        do {
            locked = ::flock(file.get(), LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            if (errno != EWOULDBLOCK) {
                return failed(errnoText(errno));
            }
            result.status = OwnerLockStatus::Held;
            result.message = "held by another process";
            return result;
        }
        result.status = OwnerLockStatus::Acquired;
        result.lock = std::make_unique<UnixOwnerLock>(name, std::move(file));
        return result;
    }

    std::filesystem::path folder_;
    milliseconds transferTimeout_;
    std::string problem_;
};

// Whether `folder` is a folder of `user` that nobody else may enter: the
// rule of XDG_RUNTIME_DIR, which the session makes and nobody else may
// change. Links are followed: the session's own link to its folder is fine.
std::string privateFolderProblem(const std::filesystem::path& folder, uid_t user) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return folder.string() + ": " + errnoText(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder.string() + " is not a folder";
    }
    if (info.st_uid != user) {
        return folder.string() + " belongs to another user";
    }
    if ((info.st_mode & 077) != 0) {
        return folder.string() + " can be reached by other users (mode " + modeText(info.st_mode) +
               ")";
    }
    return {};
}

// The user's home: $HOME, else the password database's.
std::optional<std::filesystem::path> homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

// Makes the missing folders of `path` (0700, as for any of the user's base
// folders), but not `path` itself.
std::string makeParents(const std::filesystem::path& path) {
    std::filesystem::path built;
    for (const auto& part : path.parent_path()) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create " + built.string() + ": " + errnoText(errno);
        }
    }
    return {};
}

}  // namespace

OwnerFolderState checkOwnerFolder(const std::filesystem::path& folder, uid_t owner,
                                  std::string& why) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return OwnerFolderState::Missing;
        }
        why = folder.string() + ": " + errnoText(errno);
        return OwnerFolderState::Refused;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = folder.string() +
              (S_ISLNK(info.st_mode) ? " is a link, not a folder" : " is not a folder");
        return OwnerFolderState::Refused;
    }
    if (info.st_uid != owner) {
        why = folder.string() + " belongs to another user";
        return OwnerFolderState::Refused;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        why = folder.string() + " can be reached by other users (mode " + modeText(info.st_mode) +
              ") and cannot be closed to them: " + errnoText(errno);
        return OwnerFolderState::Refused;
    }
    return OwnerFolderState::Ready;
}

OwnerFolderChoice ownerRuntimeFolder() {
    const uid_t user = ::geteuid();
    // A relative XDG_RUNTIME_DIR is no runtime folder (the base directory
    // rules say to ignore it).
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/') {
        const std::filesystem::path folder(runtime);
        std::string problem = privateFolderProblem(folder, user);
        if (!problem.empty()) {
            problem = "XDG_RUNTIME_DIR is not the user's own: " + problem;
        }
        return {folder / "tarvik", std::move(problem)};
    }
    const std::filesystem::path session = "/run/user/" + std::to_string(user);
    if (privateFolderProblem(session, user).empty()) {
        return {session / "tarvik", {}};
    }
    std::filesystem::path state;
    if (const char* stateHome = std::getenv("XDG_STATE_HOME");
        stateHome != nullptr && stateHome[0] == '/') {
        state = stateHome;
    } else if (const auto home = homeFolder()) {
        state = *home / ".local" / "state";
    } else {
        return {{}, "there is neither a runtime folder (XDG_RUNTIME_DIR) nor a home folder"};
    }
    const std::filesystem::path folder = state / "tarvik-mouse" / "run";
    return {folder, makeParents(folder)};
}

std::unique_ptr<OwnerChannel> makeUnixOwnerChannel(std::filesystem::path folder,
                                                   milliseconds transferTimeout) {
    return std::make_unique<UnixOwnerChannel>(std::move(folder), transferTimeout);
}

std::unique_ptr<OwnerChannel> makeSystemOwnerChannel() {
    OwnerFolderChoice choice = ownerRuntimeFolder();
    return std::make_unique<UnixOwnerChannel>(std::move(choice.folder), kOwnerTransferTimeout,
                                              std::move(choice.problem));
}

}  // namespace tarvik
