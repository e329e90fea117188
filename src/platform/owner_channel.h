// One owner per mouse and user. The owner (the window or the headless driver)
// holds a lock named for the mouse and answers requests of other processes of
// the same user on a control channel: a second start finds the first one and
// asks it to show itself, and command-line changes are carried out by the
// running owner instead of behind its back.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

// A request and a reply are each one message of UTF-8 text of at most this
// many bytes; larger or malformed ones are refused.
inline constexpr std::size_t kMaxOwnerMessageBytes = 64 * 1024;

// How long either side of a request waits for the other to move its part of
// a message on (to take the request or to send the reply) before it gives the
// connection up. The owner's work on a request is not bounded by it.
inline constexpr std::chrono::milliseconds kOwnerTransferTimeout{2000};

// The name of the owner of a mouse, from an identity such as "18f8:0f99" or
// "virtual:" + the virtual mouse's address: "owner-" followed by 16 lower-case
// hex digits (FNV-1a 64 of the identity), so that no outside text ever becomes
// part of a file or pipe name.
std::string ownerNameFor(std::string_view identity);

// Held until destroyed; the system releases it when the process dies. A lock
// that cannot be made (Failed) must stop a program from acting as the owner:
// another may be running, unseen.
class OwnerLock {
  public:
    virtual ~OwnerLock() = default;
    virtual const std::string& name() const = 0;
};

enum class OwnerLockStatus {
    Acquired,
    Held,    // another process (or another lock of this one) holds it
    Failed,  // the lock could not be created; `message` says why
};

struct OwnerLockResult {
    OwnerLockStatus status = OwnerLockStatus::Failed;
    std::unique_ptr<OwnerLock> lock;  // set when Acquired
    // "held by another process", or "could not create the lock: <why>".
    std::string message;
};

// Answers requests on a thread of its own, one at a time. Destroying it stops
// and joins that thread, also while a client is connected and silent.
class OwnerServer {
  public:
    virtual ~OwnerServer() = default;
};

enum class OwnerCallStatus {
    Replied,   // `reply` holds the owner's reply
    NoOwner,   // nobody is listening for that name
    NoAnswer,  // an owner was reached but stalled or closed without a reply
    Failed,    // the request could not be made; `message` says why
};

struct OwnerCallResult {
    OwnerCallStatus status = OwnerCallStatus::Failed;
    std::string reply;
    std::string message;  // why, for every status but Replied
};

class OwnerChannel {
  public:
    // Runs on the server's thread with a valid UTF-8 request. A reply larger
    // than kMaxOwnerMessageBytes, or an exception, leaves the request without
    // a reply (the caller sees NoAnswer).
    using RequestHandler = std::function<std::string(const std::string& request)>;

    virtual ~OwnerChannel() = default;

    // `name` must come from ownerNameFor(); anything else fails.
    virtual OwnerLockResult acquire(const std::string& name) = 0;

    // Starts answering requests for the name of `lock`, which must outlive
    // the server. Nothing, and `error` says why, when it cannot listen.
    virtual std::unique_ptr<OwnerServer> serve(const OwnerLock& lock, RequestHandler handler,
                                               std::string& error) = 0;

    // Sends one request to the owner of `name` and waits for its reply as
    // long as the owner works on it (the owner's end dying ends the wait);
    // `timeout` bounds only each stall of the transfer: sending the request,
    // and the reply once it has begun. An owner busy with other clients is
    // waited for too.
    virtual OwnerCallResult call(const std::string& name, const std::string& request,
                                 std::chrono::milliseconds timeout) = 0;
};

// The user's own channel: on Linux a folder no other user can make first (in
// the user's runtime folder, else under the user's home), on Windows a mutex
// of the session and a named pipe only this user may open.
std::unique_ptr<OwnerChannel> makeSystemOwnerChannel();

}  // namespace tarvik
