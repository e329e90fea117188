#include "platform/linux/unix_owner_channel.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/owner_message.h"
#include "tests/platform/owner_test_support.h"
#include "tests/support/child_process.h"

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

TEST(UnixOwnerChannel, RefusesAFolderOthersCanReach) {
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& folder, const std::filesystem::path& spare);
    };
    const Case cases[] = {
        {"group and others may enter",
         [](const auto& folder, const auto&) { ::mkdir(folder.c_str(), 0755); }},
        {"a link to a private folder",
         [](const auto& folder, const auto& spare) {
             ::mkdir(spare.c_str(), 0700);
             std::filesystem::create_directory_symlink(spare, folder);
         }},
        {"a file", [](const auto& folder, const auto&) { std::ofstream(folder) << "x"; }},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const auto folder = temp.path() / "run";
        c.make(folder, temp.path() / "spare");
        auto channel = makeUnixOwnerChannel(folder);
        const std::string name = uniqueOwnerName();
        const auto lock = channel->acquire(name);
        EXPECT_EQ(lock.status, OwnerLockStatus::Failed) << c.what;
        EXPECT_EQ(lock.message.rfind("could not create the lock: ", 0), 0u) << lock.message;
        EXPECT_EQ(channel->call(name, "show", kCallTimeout).status, OwnerCallStatus::Failed)
            << c.what;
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

TEST(UnixOwnerChannel, SilentClientIsDroppedAfterTheClientTimeout) {
    OwnerChannelFixture fixture(100ms);
    const std::string name = uniqueOwnerName();
    const auto served = serveEcho(fixture.channel(), name);
    const int silent = connectRaw(fixture.folder() / (name + ".sock"));
    const auto reply = fixture.channel().call(name, "next", kCallTimeout);
    EXPECT_EQ(reply.reply, "echo:next") << reply.message;
    ::close(silent);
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
