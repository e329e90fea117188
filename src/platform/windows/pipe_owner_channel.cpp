#include "platform/windows/pipe_owner_channel.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <array>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/owner_message.h"

namespace tarvik {

namespace {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

  private:
    HANDLE handle_ = nullptr;
};

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    for (DWORD i = 0; i < length; ++i) {
        // Messages of the system are ASCII in the English locale; others are
        // shown as '?' rather than cut.
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            continue;
        }
        result += c < 0x80 ? static_cast<char>(c) : '?';
    }
    LocalFree(text);
    while (!result.empty() && (result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    return "error " + std::to_string(error) + (result.empty() ? "" : " (" + result + ")");
}

// The current user's SID, read once.
struct UserIdentity {
    std::vector<BYTE> sid;  // empty when it could not be read
    std::wstring sidText;
    DWORD session = 0;
    std::string problem;
};

const UserIdentity& currentUser() {
    static const UserIdentity user = [] {
        UserIdentity identity;
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
            identity.problem = "cannot read the user's token: " + systemMessage(GetLastError());
            return identity;
        }
        UniqueHandle token(rawToken);
        DWORD size = 0;
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        wchar_t* text = nullptr;
        if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) ||
            !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                                    &text)) {
            identity.problem = "cannot read the user's SID: " + systemMessage(GetLastError());
            return identity;
        }
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const auto* bytes = static_cast<const BYTE*>(sid);
        identity.sid.assign(bytes, bytes + GetLengthSid(sid));
        identity.sidText = text;
        LocalFree(text);
        if (!ProcessIdToSessionId(GetCurrentProcessId(), &identity.session)) {
            identity.session = 0;
        }
        return identity;
    }();
    return user;
}

std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// No limit: how long a client waits for the owner's work on its request.
constexpr std::chrono::milliseconds kNoLimit = std::chrono::milliseconds::max();

// Waits for one overlapped transfer for at most `limit`, or until `stop`
// (when given) is set. `moved` is what it moved.
enum class Io { Done, TimedOut, Stopped, Closed };

Io finishOverlapped(HANDLE pipe, OVERLAPPED& overlapped, BOOL started,
                    std::chrono::milliseconds limit, HANDLE stop, DWORD& moved) {
    moved = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        return Io::Closed;
    }
    const DWORD wait = limit == kNoLimit           ? INFINITE
                       : limit.count() <= 0        ? 0
                       : limit.count() >= INFINITE ? INFINITE - 1
                                                   : static_cast<DWORD>(limit.count());
    const std::array<HANDLE, 2> handles{overlapped.hEvent, stop};
    const DWORD result =
        WaitForMultipleObjects(stop != nullptr ? 2 : 1, handles.data(), FALSE, wait);
    if (result != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return result == WAIT_OBJECT_0 + 1 ? Io::Stopped : Io::TimedOut;
    }
    return GetOverlappedResult(pipe, &overlapped, &moved, FALSE) ? Io::Done : Io::Closed;
}

// How long a transfer waits for the peer: for its first byte, and then for
// each further progress. Only a peer that stalls is given up, however long
// the whole takes.
struct Patience {
    std::chrono::milliseconds first;
    std::chrono::milliseconds stall;
};

Io transfer(HANDLE pipe, bool write, char* data, std::size_t size, Patience patience, HANDLE stop,
            HANDLE event) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        ResetEvent(event);
        const auto chunk = static_cast<DWORD>(size - done);
        const BOOL started = write ? WriteFile(pipe, data + done, chunk, nullptr, &overlapped)
                                   : ReadFile(pipe, data + done, chunk, nullptr, &overlapped);
        DWORD moved = 0;
        const Io io = finishOverlapped(pipe, overlapped, started,
                                       done == 0 ? patience.first : patience.stall, stop, moved);
        if (io != Io::Done) {
            return io;
        }
        if (moved == 0) {
            return Io::Closed;
        }
        done += moved;
    }
    return Io::Done;
}

// One message: its header, then its text. Nothing when the peer closed,
// stalled, sent too much or sent something that is not UTF-8.
std::optional<std::string> readMessage(HANDLE pipe, Patience patience, HANDLE stop, HANDLE event,
                                       Io& outcome) {
    std::array<std::uint8_t, kOwnerMessageHeaderBytes> header{};
    outcome = transfer(pipe, false, reinterpret_cast<char*>(header.data()), header.size(), patience,
                       stop, event);
    if (outcome != Io::Done) {
        return std::nullopt;
    }
    const std::uint32_t length = decodeOwnerMessageLength(header);
    if (length > kMaxOwnerMessageBytes) {
        return std::nullopt;
    }
    std::string text(length, '\0');
    outcome = transfer(pipe, false, text.data(), text.size(), {patience.stall, patience.stall},
                       stop, event);
    if (outcome != Io::Done || !isValidUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

// Only the current user may open the pipe, and the pipe says it is the
// user's, so that a client can tell it from one someone else made first.
class OwnerOnlySecurity {
  public:
    explicit OwnerOnlySecurity(const UserIdentity& user) : sid_(user.sid) {
        const auto sid = static_cast<PSID>(sid_.data());
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        ok_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
              AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
              InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              SetSecurityDescriptorOwner(&descriptor_, sid, FALSE);
        if (!ok_) {
            problem_ = systemMessage(GetLastError());
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    bool ok() const { return ok_; }
    const std::string& problem() const { return problem_; }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    std::vector<BYTE> sid_;
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ok_ = false;
    std::string problem_;
};

// True when the pipe's owner is the current user: a pipe someone else made
// first under the same name is not spoken to.
bool pipeBelongsToUser(HANDLE pipe, const UserIdentity& user) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool same =
        owner != nullptr && EqualSid(owner, const_cast<BYTE*>(user.sid.data())) != FALSE;
    LocalFree(descriptor);
    return same;
}

class PipeOwnerLock final : public OwnerLock {
  public:
    // The mutex belongs to the thread that took it, so a thread of the lock
    // takes it and gives it back: the lock may be released from any thread,
    // and a second lock of this process on any thread finds it held.
    static OwnerLockResult acquire(const std::string& name, const std::wstring& mutexName) {
        OwnerLockResult result;
        UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!release) {
            result.message = "could not create the lock: " + systemMessage(GetLastError());
            return result;
        }
        std::promise<OwnerLockResult> taken;
        auto answer = taken.get_future();
        std::thread holder(
            [taken = std::move(taken), mutexName, releaseEvent = release.get()]() mutable {
                OwnerLockResult outcome;
                UniqueHandle mutex(CreateMutexW(nullptr, FALSE, mutexName.c_str()));
                if (!mutex) {
                    outcome.message = "could not create the lock: " + systemMessage(GetLastError());
                    taken.set_value(std::move(outcome));
                    return;
                }
                const DWORD wait = WaitForSingleObject(mutex.get(), 0);
                if (wait == WAIT_TIMEOUT) {
                    outcome.status = OwnerLockStatus::Held;
                    outcome.message = "held by another process";
                    taken.set_value(std::move(outcome));
                    return;
                }
                if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
                    outcome.message = "could not create the lock: " + systemMessage(GetLastError());
                    taken.set_value(std::move(outcome));
                    return;
                }
                // An abandoned mutex: its last holder died; it is ours now.
                outcome.status = OwnerLockStatus::Acquired;
                taken.set_value(std::move(outcome));
                WaitForSingleObject(releaseEvent, INFINITE);
                ReleaseMutex(mutex.get());
            });
        result = answer.get();
        if (result.status != OwnerLockStatus::Acquired) {
            holder.join();
            return result;
        }
        result.lock.reset(new PipeOwnerLock(name, std::move(release), std::move(holder)));
        return result;
    }

    ~PipeOwnerLock() override {
        SetEvent(release_.get());
        holder_.join();
    }

    const std::string& name() const override { return name_; }

  private:
    PipeOwnerLock(std::string name, UniqueHandle release, std::thread holder)
        : name_(std::move(name)), release_(std::move(release)), holder_(std::move(holder)) {}

    std::string name_;
    UniqueHandle release_;
    std::thread holder_;
};

class PipeOwnerServer final : public OwnerServer {
  public:
    PipeOwnerServer(UniqueHandle pipe, UniqueHandle stop, UniqueHandle event,
                    OwnerChannel::RequestHandler handler, std::chrono::milliseconds transferTimeout)
        : pipe_(std::move(pipe)),
          stop_(std::move(stop)),
          event_(std::move(event)),
          handler_(std::move(handler)),
          transferTimeout_(transferTimeout),
          thread_([this] { run(); }) {}

    ~PipeOwnerServer() override {
        SetEvent(stop_.get());
        thread_.join();
    }

  private:
    void run() {
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event_.get();
            ResetEvent(event_.get());
            if (!ConnectNamedPipe(pipe_.get(), &overlapped)) {
                const DWORD error = GetLastError();
                if (error == ERROR_IO_PENDING) {
                    DWORD ignored = 0;
                    const Io io = finishOverlapped(pipe_.get(), overlapped, FALSE, kNoLimit,
                                                   stop_.get(), ignored);
                    if (io == Io::Stopped) {
                        return;
                    }
                    if (io != Io::Done) {
                        DisconnectNamedPipe(pipe_.get());
                        continue;
                    }
                } else if (error != ERROR_PIPE_CONNECTED) {
                    // A client that came and went already (ERROR_NO_DATA).
                    DisconnectNamedPipe(pipe_.get());
                    if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) {
                        return;
                    }
                    continue;
                }
            }
            const bool stopped = !answer();
            DisconnectNamedPipe(pipe_.get());
            if (stopped) {
                return;
            }
        }
    }

    // False when the server was told to stop meanwhile. The transfers are
    // bounded, the handler's work is not: the client waits for it.
    bool answer() {
        const Patience patience{transferTimeout_, transferTimeout_};
        Io outcome;
        const auto request = readMessage(pipe_.get(), patience, stop_.get(), event_.get(), outcome);
        if (!request) {
            return outcome != Io::Stopped;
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
        std::string frame = frameOwnerMessage(reply);
        outcome = transfer(pipe_.get(), true, frame.data(), frame.size(), patience, stop_.get(),
                           event_.get());
        if (outcome != Io::Done) {
            return outcome != Io::Stopped;
        }
        // Disconnecting throws away what the client has not read yet: wait
        // until it has closed its end.
        char spare;
        return transfer(pipe_.get(), false, &spare, 1, patience, stop_.get(), event_.get()) !=
               Io::Stopped;
    }

    UniqueHandle pipe_;
    UniqueHandle stop_;
    UniqueHandle event_;
    OwnerChannel::RequestHandler handler_;
    std::chrono::milliseconds transferTimeout_;
    std::thread thread_;
};

class PipeOwnerChannel final : public OwnerChannel {
  public:
    explicit PipeOwnerChannel(std::chrono::milliseconds transferTimeout)
        : transferTimeout_(transferTimeout) {}

    OwnerLockResult acquire(const std::string& name) override {
        if (!isOwnerName(name)) {
            OwnerLockResult result;
            result.message = "could not create the lock: \"" + name + "\" is not an owner name";
            return result;
        }
        const std::wstring mutexName = ownerMutexName(name);
        if (mutexName.empty()) {
            OwnerLockResult result;
            result.message = "could not create the lock: " + currentUser().problem;
            return result;
        }
        return PipeOwnerLock::acquire(name, mutexName);
    }

    std::unique_ptr<OwnerServer> serve(const OwnerLock& lock, RequestHandler handler,
                                       std::string& error) override {
        const std::wstring pipeName = ownerPipeName(lock.name());
        if (pipeName.empty()) {
            error = currentUser().problem;
            return nullptr;
        }
        OwnerOnlySecurity security(currentUser());
        if (!security.ok()) {
            error = "cannot describe the control pipe's access: " + security.problem();
            return nullptr;
        }
        constexpr DWORD kBuffer = kMaxOwnerMessageBytes + kOwnerMessageHeaderBytes;
        const DWORD openMode =
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
        UniqueHandle pipe(CreateNamedPipeW(
            pipeName.c_str(), openMode,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            kBuffer, kBuffer, 0, security.attributes()));
        if (!pipe) {
            const DWORD failure = GetLastError();
            error = failure == ERROR_ACCESS_DENIED
                        ? "the control pipe is taken by another program"
                        : "cannot create the control pipe: " + systemMessage(failure);
            return nullptr;
        }
        UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop || !event) {
            error = "cannot start the control pipe: " + systemMessage(GetLastError());
            return nullptr;
        }
        return std::make_unique<PipeOwnerServer>(std::move(pipe), std::move(stop), std::move(event),
                                                 std::move(handler), transferTimeout_);
    }

    OwnerCallResult call(const std::string& name, const std::string& request,
                         std::chrono::milliseconds timeout) override {
        OwnerCallResult result;
        if (!isOwnerName(name)) {
            result.message = "\"" + name + "\" is not an owner name";
            return result;
        }
        if (const std::string problem = ownerMessageProblem(request); !problem.empty()) {
            result.message = "cannot send the request: " + problem;
            return result;
        }
        const std::wstring pipeName = ownerPipeName(name);
        if (pipeName.empty()) {
            result.message = currentUser().problem;
            return result;
        }
        UniqueHandle pipe;
        for (;;) {
            // Identification only: the owner learns who asks, and cannot act
            // as this user.
            pipe = UniqueHandle(CreateFileW(
                pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
            if (pipe) {
                break;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) {
                result.status = OwnerCallStatus::NoOwner;
                result.message = "no owner is running";
                return result;
            }
            if (error != ERROR_PIPE_BUSY) {
                result.message = "cannot reach the owner: " + systemMessage(error);
                return result;
            }
            // Another client is being answered: the owner is alive and busy,
            // so this one waits its turn.
            WaitNamedPipeW(pipeName.c_str(), 100);
        }
        if (!pipeBelongsToUser(pipe.get(), currentUser())) {
            result.message = "the control pipe does not belong to this user";
            return result;
        }
        UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event) {
            result.message = "cannot wait for the owner: " + systemMessage(GetLastError());
            return result;
        }
        // The owner may work on the request for as long as it takes; its end
        // of the pipe breaks if it dies meanwhile.
        std::string frame = frameOwnerMessage(request);
        Io outcome = transfer(pipe.get(), true, frame.data(), frame.size(), {timeout, timeout},
                              nullptr, event.get());
        std::optional<std::string> reply;
        if (outcome == Io::Done) {
            reply = readMessage(pipe.get(), {kNoLimit, timeout}, nullptr, event.get(), outcome);
        }
        if (reply) {
            result.status = OwnerCallStatus::Replied;
            result.reply = std::move(*reply);
            return result;
        }
        result.status = OwnerCallStatus::NoAnswer;
        result.message = unansweredCallText(outcome == Io::TimedOut ? UnansweredCall::Stalled
                                            : outcome == Io::Closed ? UnansweredCall::Closed
                                                                     : UnansweredCall::Malformed,
                                            timeout);
        return result;
    }

  private:
    std::chrono::milliseconds transferTimeout_;
};

}  // namespace

std::wstring ownerMutexName(const std::string& name) {
    const UserIdentity& user = currentUser();
    if (user.sid.empty()) {
        return {};
    }
    return L"Local\\tarvik-" + user.sidText + L"-" + widen(name);
}

std::wstring ownerPipeName(const std::string& name) {
    const UserIdentity& user = currentUser();
    if (user.sid.empty()) {
        return {};
    }
    return L"\\\\.\\pipe\\tarvik-" + user.sidText + L"-" + std::to_wstring(user.session) + L"-" +
           widen(name);
}

std::unique_ptr<OwnerChannel> makePipeOwnerChannel(std::chrono::milliseconds transferTimeout) {
    return std::make_unique<PipeOwnerChannel>(transferTimeout);
}

std::unique_ptr<OwnerChannel> makeSystemOwnerChannel() {
    return makePipeOwnerChannel();
}

}  // namespace tarvik
