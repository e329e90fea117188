#include "platform/linux/unix_owner_channel.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/owner_message.h"
#include "tests/platform/owner_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/environment_override.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr auto kCallTimeout = 5000ms;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

std::string echo(const std::string& request) {
    return "echo:" + request;
}

// A connection to the socket that speaks no protocol of its own. Its reads
// give up after a while, so that a server that never answers fails the test
// instead of hanging it.
int connectRaw(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return fd;
}

// Runs `stop` on another thread; the bound only keeps a broken stop from
// hanging the test.
template <typename Stop>
void expectFinishes(Stop stop) {
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    std::thread([stop, finished] {
        stop();
        finished->set_value();
    }).detach();
    if (done.wait_for(10s) != std::future_status::ready) {
        // The stop hangs; the test cannot end cleanly.
        std::fprintf(stderr, "FAILED: the server did not stop\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
}

struct Served {
    OwnerLockResult lock;
    std::unique_ptr<OwnerServer> server;
};

Served serveEcho(OwnerChannel& channel, const std::string& name,
                 OwnerChannel::RequestHandler handler = echo) {
    Served served{channel.acquire(name), nullptr};
    EXPECT_EQ(served.lock.status, OwnerLockStatus::Acquired) << served.lock.message;
    if (served.lock.lock) {
        std::string error;
        served.server = channel.serve(*served.lock.lock, std::move(handler), error);
        EXPECT_NE(served.server, nullptr) << error;
    }
    return served;
}

TEST(UnixOwnerChannel, SocketIsOwnerOnlyInAnOwnerOnlyFolder) {
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(fixture.channel(), name);
    EXPECT_EQ(modeOf(fixture.folder()) & 07777, 0700u);
    const mode_t socketMode = modeOf(fixture.folder() / (name + ".sock"));
    EXPECT_TRUE(S_ISSOCK(socketMode));
    EXPECT_EQ(socketMode & 07777, 0600u);
}

// The folder must be a folder, not a link, of this user's own; one of ours
// that others could enter is closed to them. Another user's folder is shown
// by asking for another owner than the one who made it.
TEST(UnixOwnerChannel, OnlyAFolderOfThisUsersOwnIsUsed) {
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& folder, const std::filesystem::path& spare);
        uid_t owner;
        OwnerFolderState state;
        const char* why;
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"missing", [](const auto&, const auto&) {}, me, OwnerFolderState::Missing, ""},
        {"private", [](const auto& folder, const auto&) { ::mkdir(folder.c_str(), 0700); }, me,
         OwnerFolderState::Ready, ""},
        {"group and others may enter",
         [](const auto& folder, const auto&) {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0777);
         },
         me, OwnerFolderState::Ready, ""},
        {"another user's", [](const auto& folder, const auto&) { ::mkdir(folder.c_str(), 0700); },
         me + 1, OwnerFolderState::Refused, "belongs to another user"},
        {"a link to a private folder",
         [](const auto& folder, const auto& spare) {
             ::mkdir(spare.c_str(), 0700);
             std::filesystem::create_directory_symlink(spare, folder);
         },
         me, OwnerFolderState::Refused, "is a link"},
        {"a file", [](const auto& folder, const auto&) { std::ofstream(folder) << "x"; }, me,
         OwnerFolderState::Refused, "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const auto folder = temp.path() / "run";
        c.make(folder, temp.path() / "spare");
        std::string why;
        EXPECT_EQ(checkOwnerFolder(folder, c.owner, why), c.state);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (c.state == OwnerFolderState::Ready) {
            EXPECT_EQ(modeOf(folder) & 07777, 0700u);
        }
        if (c.state == OwnerFolderState::Refused && c.owner == me) {
            // The channel refuses it as well, to owners and to clients.
            auto channel = makeUnixOwnerChannel(folder);
            const std::string name = uniqueOwnerName();
            const auto lock = channel->acquire(name);
            EXPECT_EQ(lock.status, OwnerLockStatus::Failed);
            EXPECT_EQ(lock.message.rfind("could not create the lock: ", 0), 0u) << lock.message;
            EXPECT_EQ(channel->call(name, "show", kCallTimeout).status, OwnerCallStatus::Failed);
        }
    }
}

// A lock file that is not a file of ours (left by someone who could once
// reach the folder) is no lock.
TEST(UnixOwnerChannel, ALockFileThatIsNotAFileOfOursIsRefused) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "another user's file");
        if (!link && ::geteuid() != 0) {
            continue;  // only root can give a file away
        }
        OwnerChannelFixture fixture;
        const std::string name = uniqueOwnerName();
        ASSERT_EQ(fixture.channel().acquire(uniqueOwnerName()).status, OwnerLockStatus::Acquired);
        const auto lockPath = fixture.folder() / (name + ".lock");
        if (link) {
            std::ofstream(fixture.folder() / "elsewhere") << "x";
            std::filesystem::create_symlink(fixture.folder() / "elsewhere", lockPath);
        } else {
            std::ofstream(lockPath) << "";
            ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
        }
        const auto lock = fixture.channel().acquire(name);
        EXPECT_EQ(lock.status, OwnerLockStatus::Failed) << lock.message;
    }
}

TEST(UnixOwnerChannel, AFolderTooDeepForASocketsPathIsRefusedPlainly) {
    TempFolder temp;
    const auto folder = temp.path() / std::string(100, 'd');
    auto channel = makeUnixOwnerChannel(folder);
    const auto lock = channel->acquire(uniqueOwnerName());
    EXPECT_EQ(lock.status, OwnerLockStatus::Failed);
    EXPECT_NE(lock.message.find("a Unix socket's path holds at most 107"), std::string::npos)
        << lock.message;
}

// Where a user's owners meet: a folder another user cannot make first.
TEST(UnixOwnerChannel, TheSystemsFolderIsOneNoOtherUserCanMakeFirst) {
    TempFolder temp;
    const auto runtime = temp.path() / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    EnvironmentOverride environment;
    environment.set("XDG_RUNTIME_DIR", runtime.c_str());
    OwnerFolderChoice choice = ownerRuntimeFolder();
    EXPECT_EQ(choice.folder, runtime / "tarvik");
    EXPECT_EQ(choice.problem, "");

    // A runtime folder others may reach is not the session's: nothing is
    // made there, and the system's channel says why.
    ::chmod(runtime.c_str(), 0755);
    choice = ownerRuntimeFolder();
    EXPECT_NE(choice.problem.find("XDG_RUNTIME_DIR"), std::string::npos) << choice.problem;
    const auto refused = makeSystemOwnerChannel()->acquire(uniqueOwnerName());
    EXPECT_EQ(refused.status, OwnerLockStatus::Failed);
    EXPECT_NE(refused.message.find("can be reached by other users"), std::string::npos)
        << refused.message;
    EXPECT_FALSE(std::filesystem::exists(runtime / "tarvik"));

    // Without a runtime folder: the session's, where there is one, else a
    // folder in the user's state folder, made on the way.
    environment.set("XDG_RUNTIME_DIR", nullptr);
    environment.set("XDG_STATE_HOME", (temp.path() / "state").c_str());
    choice = ownerRuntimeFolder();
    EXPECT_EQ(choice.problem, "");
    const std::filesystem::path session = "/run/user/" + std::to_string(::geteuid());
    struct stat info {};
    if (::stat(session.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
        EXPECT_EQ(choice.folder, session / "tarvik");
    } else {
        EXPECT_EQ(choice.folder, temp.path() / "state" / "tarvik-mouse" / "run");
        EXPECT_EQ(modeOf(temp.path() / "state" / "tarvik-mouse") & 07777, 0700u);
        const auto lock = makeSystemOwnerChannel()->acquire(uniqueOwnerName());
        EXPECT_EQ(lock.status, OwnerLockStatus::Acquired) << lock.message;
        EXPECT_EQ(modeOf(choice.folder) & 07777, 0700u);
    }
}

TEST(UnixOwnerChannel, OwnerKilledLeavesAFreeLockAndAStaleSocketTheNextOwnerReplaces) {
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    OwnerChannel& channel = fixture.channel();
    {
        // The child takes the lock, serves, says so and waits to be killed.
        ChildProcess owner({"/bin/false"}, [&] {
            const auto served = serveEcho(channel, name);
            if (served.server) {
                [[maybe_unused]] auto written = ::write(STDOUT_FILENO, "ready\n", 6);
            }
            for (;;) {
                ::pause();
            }
        });
        ASSERT_EQ(owner.nextLine(10s), "ready");
        EXPECT_EQ(channel.acquire(name).status, OwnerLockStatus::Held);
        const auto reply = channel.call(name, "from another process", kCallTimeout);
        EXPECT_EQ(reply.reply, "echo:from another process") << reply.message;

        owner.signal(SIGKILL);
        ASSERT_TRUE(owner.waitFor(10s));
    }
    ASSERT_TRUE(std::filesystem::exists(fixture.folder() / (name + ".sock")));
    EXPECT_EQ(channel.call(name, "show", kCallTimeout).status, OwnerCallStatus::NoOwner);

    const auto served = serveEcho(channel, name);
    const auto reply = channel.call(name, "show", kCallTimeout);
    EXPECT_EQ(reply.status, OwnerCallStatus::Replied) << reply.message;
    EXPECT_EQ(reply.reply, "echo:show");
}

TEST(UnixOwnerChannel, MalformedRequestIsDroppedAtOnceWithoutHarm) {
    // Silent clients are never timed out here: only refusing the request can
    // close the connection.
    OwnerChannelFixture fixture(std::chrono::hours(1));
    const std::string name = uniqueOwnerName();
    // Whatever reaches the handler is answered.
    const auto served =
        serveEcho(fixture.channel(), name, [](const std::string&) { return std::string("seen"); });
    const auto huge = encodeOwnerMessageLength(0xFFFFFFFF);
    for (const std::string& bad :
         {std::string(huge.begin(), huge.end()), std::string("\x02\x00\x00\x00\xC0\x80", 6)}) {
        const int raw = connectRaw(fixture.folder() / (name + ".sock"));
        ASSERT_EQ(::send(raw, bad.data(), bad.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bad.size()));
        char byte;
        EXPECT_EQ(::recv(raw, &byte, 1, 0), 0);  // closed without a reply
        ::close(raw);
        EXPECT_EQ(fixture.channel().call(name, "show", kCallTimeout).reply, "seen");
    }
}

// A client that stalls anywhere in its request is dropped after the
// transfer limit: the next one is answered, and the staller gets nothing.
TEST(UnixOwnerChannel, AClientThatStallsIsDroppedAfterTheTransferLimit) {
    OwnerChannelFixture fixture(100ms);
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(fixture.channel(), name);
    for (const std::string& sent : {std::string(), std::string("\x0A\x00", 2),
                                    std::string("\x0A\x00\x00\x00"
                                                "abc",
                                                7)}) {
        SCOPED_TRACE(sent.size());
        const int staller = connectRaw(fixture.folder() / (name + ".sock"));
        ASSERT_EQ(::send(staller, sent.data(), sent.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(sent.size()));
        expectFinishes([&] {
            const auto reply = fixture.channel().call(name, "next", kCallTimeout);
            EXPECT_EQ(reply.reply, "echo:next") << reply.message;
        });
        char byte;
        EXPECT_EQ(::recv(staller, &byte, 1, 0), 0) << "closed without a reply";
        ::close(staller);
    }
}

// An owner of the test's own that takes the lock and the socket, reads one
// request and then does what `behave` does with the connection.
class RawOwner {
  public:
    RawOwner(OwnerChannel& channel, const std::filesystem::path& folder, const std::string& name,
             std::function<void(int)> behave)
        : lock_(channel.acquire(name)) {
        EXPECT_EQ(lock_.status, OwnerLockStatus::Acquired) << lock_.message;
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto path = folder / (name + ".sock");
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());  // an earlier owner's, gone
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        thread_ = std::thread([this, behave = std::move(behave)] {
            const int client = ::accept(listener_, nullptr, nullptr);
            std::array<char, 64> request{};
            [[maybe_unused]] auto got = ::recv(client, request.data(), request.size(), 0);
            behave(client);
            ::close(client);
        });
    }
    ~RawOwner() {
        thread_.join();
        ::close(listener_);
    }

  private:
    OwnerLockResult lock_;
    int listener_ = -1;
    std::thread thread_;
};

// The client waits for the owner's work without a limit, but an owner that
// stalls in the middle of its reply is given up after the transfer limit,
// and one that dies before it replies ends the wait at once.
TEST(UnixOwnerChannel, AnOwnerThatStallsInItsReplyOrDiesIsNotWaitedForForever) {
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    std::promise<void> done;
    {
        RawOwner owner(fixture.channel(), fixture.folder(), name, [&](int client) {
            const std::string part = std::string("\x0A\x00\x00\x00", 4) + "0\n";
            ::send(client, part.data(), part.size(), MSG_NOSIGNAL);
            done.get_future().wait();
        });
        expectFinishes([&] {
            const auto result = fixture.channel().call(name, "status", 100ms);
            EXPECT_EQ(result.status, OwnerCallStatus::NoAnswer);
            EXPECT_NE(result.message.find("stopped"), std::string::npos) << result.message;
        });
        done.set_value();
    }
    {
        // An owner that dies while it works: its end of the connection
        // closes (the kernel closes it), later than the transfer limit.
        RawOwner owner(fixture.channel(), fixture.folder(), name,
                       [](int) { std::this_thread::sleep_for(500ms); });
        expectFinishes([&] {
            const auto result = fixture.channel().call(name, "import", 100ms);
            EXPECT_EQ(result.status, OwnerCallStatus::NoAnswer);
            EXPECT_NE(result.message.find("closed"), std::string::npos) << result.message;
        });
    }
}

TEST(UnixOwnerChannel, StoppingWhileASilentClientIsConnectedEnds) {
    // Silent clients are never timed out here: only the stop can end it.
    OwnerChannelFixture fixture(std::chrono::hours(1));
    const std::string name = uniqueOwnerName();
    auto served = serveEcho(fixture.channel(), name);
    const int silent = connectRaw(fixture.folder() / (name + ".sock"));
    // Half a header, so that the server is inside the request.
    ASSERT_EQ(::send(silent, "\x01\x00", 2, MSG_NOSIGNAL), 2);
    expectFinishes([&] { served.server.reset(); });
    ::close(silent);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder() / (name + ".sock")));
}

TEST(UnixOwnerChannel, PeersOfAnotherUserAreDropped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a client as another user";
    }
    OwnerChannelFixture fixture;
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(fixture.channel(), name);
    const auto socketPath = fixture.folder() / (name + ".sock");
    // Let the other user reach the socket, so that only the peer check stands
    // in its way.
    ::chmod(fixture.folder().c_str(), 0711);
    ::chmod(socketPath.c_str(), 0666);
    ChildProcess stranger({"/bin/false"}, [&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(3);
        }
        const std::string frame = frameOwnerMessage("quit");
        [[maybe_unused]] auto sent = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // Dropped with the request unread: closed or reset, never answered.
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
    });
    EXPECT_EQ(stranger.waitFor(10s), 0);
}

}  // namespace
}  // namespace tarvik
