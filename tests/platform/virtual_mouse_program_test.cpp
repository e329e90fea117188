// tarvik-virtual-mouse run as a program, driven through its standard input
// and output, with connectVirtualMouse as the program side.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "core/device_settings.h"
#include "core/mouse_identity.h"
#include "platform/system.h"
#include "platform/virtual/mouse_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t kNobody = 65534;

std::vector<std::string> mouseCommandLine(std::vector<std::string> args) {
    args.insert(args.begin(), TARVIK_VIRTUAL_MOUSE_PROGRAM);
    return args;
}

// The program, optionally as another user; it gets 5 s to end on its own.
class MouseProgram : public ChildProcess {
  public:
    explicit MouseProgram(std::vector<std::string> args, std::optional<uid_t> runAs = {})
        : ChildProcess(
              mouseCommandLine(std::move(args)),
              [runAs] {
                  if (runAs && (::setgid(*runAs) != 0 || ::setuid(*runAs) != 0)) {
                      ::_exit(126);
                  }
              },
              5s) {}

    void command(const std::string& line) { writeLine(line); }
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = 5s) {
        return ChildProcess::nextLine(timeout);
    }
};

std::unique_ptr<HidBackend> connectWhenListening(const std::string& address, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        auto backend = connectVirtualMouse(address, error);
        if (backend || std::chrono::steady_clock::now() > deadline) {
            return backend;
        }
        std::this_thread::sleep_for(10ms);
    }
}

HidCollectionInfo collectionWith(HidBackend& backend, std::uint16_t usagePage) {
    for (const auto& info : backend.enumerate()) {
        if (info.usagePage == usagePage) {
            return info;
        }
    }
    ADD_FAILURE() << "no collection with usage page " << usagePage;
    return {};
}

Bytes padded(Bytes bytes, std::size_t length) {
    bytes.resize(std::max(bytes.size(), length), 0);
    return bytes;
}

class VirtualMouseProgramTest : public ::testing::Test {
  protected:
    std::string address() const { return (folder_.path() / "mouse").string(); }

    // Starts the program and connects to it; the program says "connected".
    void start(std::vector<std::string> options = {}) {
        options.insert(options.begin(), address());
        program_.emplace(std::move(options));
        std::string error;
        backend_ = connectWhenListening(address(), error);
        ASSERT_TRUE(backend_) << error;
        ASSERT_EQ(program_->nextLine(), "connected");
        reader_ = backend_->open(collectionWith(*backend_, kReadCollectionUsagePage),
                                 HidAccess::Read, nullptr);
        writer_ = backend_->open(collectionWith(*backend_, kWriteCollectionUsagePage),
                                 HidAccess::Write, nullptr);
        ASSERT_TRUE(reader_ && writer_);
    }

    std::optional<Bytes> read() {
        auto report = std::async(std::launch::async, [&] { return reader_->readInputReport(); });
        if (report.wait_for(5s) != std::future_status::ready) {
            reader_->interrupt();
            ADD_FAILURE() << "no input report arrived";
        }
        return report.get();
    }

    TempFolder folder_;
    std::optional<MouseProgram> program_;
    std::unique_ptr<HidBackend> backend_;
    std::unique_ptr<HidConnection> reader_;
    std::unique_ptr<HidConnection> writer_;
};

TEST_F(VirtualMouseProgramTest, PrintsFeatureReportsAndSendsPressesAndReleases) {
    start();
    const auto list = backend_->enumerate();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& info : list) {
        EXPECT_EQ(info.vendorId, kMouseVendorId);
        EXPECT_EQ(info.productId, kMouseProductId);
        EXPECT_EQ(info.usage, 1);
    }
    EXPECT_EQ(collectionWith(*backend_, kReadCollectionUsagePage).inputReportLength, 9u);
    EXPECT_EQ(collectionWith(*backend_, kWriteCollectionUsagePage).featureReportLength, 9u);

    EXPECT_TRUE(writer_->setFeatureReport(Bytes{0x07, 0x10, 0x01, 0x01, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(writer_->setFeatureReport(Bytes{0x07, 0x09, 0x02, 0xC3, 0, 0, 0, 0, 0xAB}));
    EXPECT_EQ(program_->nextLine(), "feature 07 10 01 01 00 00 00 00 00");
    EXPECT_EQ(program_->nextLine(), "feature 07 09 02 C3 00 00 00 00 AB");

    program_->command("press 4");  // key number 5: buttons 4 and 5 are swapped
    EXPECT_EQ(read(), padded({0x06, 0xF5}, 9));
    program_->command("press 8");
    EXPECT_EQ(read(), padded({0x06, 0xF9}, 9));
    program_->command("release");
    EXPECT_EQ(read(), padded({0x06, 0x00}, 9));
    // A report is sent exactly as given: short, long, any codes.
    program_->command("report 06 f0");
    EXPECT_EQ(read(), (Bytes{0x06, 0xF0}));
    program_->command("report 06 F1 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ(read(), padded({0x06, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, 12));

    program_->command("quit");
    EXPECT_EQ(program_->nextLine(), "disconnected");
    EXPECT_EQ(program_->waitFor(5s), 0);
    EXPECT_FALSE(fs::exists(address())) << "the socket file is removed at the end";
    EXPECT_FALSE(read());
}

TEST_F(VirtualMouseProgramTest, ReportLengthsComeFromTheCommandLine) {
    start({"--feature-length", "16", "--input-length", "4"});
    EXPECT_EQ(collectionWith(*backend_, kReadCollectionUsagePage).inputReportLength, 4u);
    EXPECT_EQ(collectionWith(*backend_, kWriteCollectionUsagePage).featureReportLength, 16u);
    program_->command("press 1");
    EXPECT_EQ(read(), (Bytes{0x06, 0xF1, 0, 0}));
}

TEST_F(VirtualMouseProgramTest, UnplugIsARemovalAndTheMouseCanBeReachedAgain) {
    start();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<HidChange, std::string>> notices;
    auto watch = backend_->watch([&](HidChange change, const std::string& path) {
        std::lock_guard lock(mutex);
        notices.emplace_back(change, path);
        changed.notify_all();
    });
    const HidCollectionInfo readCollection = collectionWith(*backend_, kReadCollectionUsagePage);

    program_->command("unplug");
    EXPECT_EQ(program_->nextLine(), "disconnected");
    EXPECT_FALSE(read());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !notices.empty(); }));
        EXPECT_EQ(notices, (std::vector<std::pair<HidChange, std::string>>{
                               {HidChange::Removed, readCollection.path}}));
    }
    EXPECT_TRUE(backend_->enumerate().empty());
    HidProblem problem;
    EXPECT_FALSE(backend_->open(readCollection, HidAccess::Read, &problem));
    EXPECT_EQ(problem.reason, HidProblemReason::NoSuchDevice);
    EXPECT_EQ(problem.path, readCollection.path);
    EXPECT_FALSE(writer_->setFeatureReport(Bytes{0x07, 0x20, 0, 0, 0, 0, 0, 0, 0}));

    // Plugging in again is connecting again.
    std::string error;
    auto again = connectVirtualMouse(address(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(program_->nextLine(), "connected");
    EXPECT_EQ(again->enumerate().size(), 2u);
    watch.reset();
}

TEST_F(VirtualMouseProgramTest, BadCommandsSendNothing) {
    start();
    for (const char* command : {"press 0", "press 9", "press x", "press", "report", "report 1FF",
                                "report zz", "release now", "jump"}) {
        program_->command(command);
    }
    program_->command("press 2");
    EXPECT_EQ(read(), padded({0x06, 0xF2}, 9));
}

// Every input report a connection receives, gathered on a thread of its own.
class ReceivedReports {
  public:
    explicit ReceivedReports(HidConnection& reader)
        : reader_(reader), thread_([this] {
              while (auto report = reader_.readInputReport()) {
                  std::lock_guard lock(mutex_);
                  reports_.push_back(std::move(*report));
                  arrived_.notify_all();
              }
          }) {}
    ~ReceivedReports() {
        reader_.interrupt();
        thread_.join();
    }
    // Whether `report` arrives within `timeout` (earlier ones do not count).
    bool waitFor(const Bytes& report, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        const std::size_t from = reports_.size();
        return arrived_.wait_for(lock, timeout, [&] {
            return std::find(reports_.begin() + static_cast<std::ptrdiff_t>(from), reports_.end(),
                             report) != reports_.end();
        });
    }

  private:
    HidConnection& reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> reports_;
    std::thread thread_;
};

int connectUnix(const std::string& address) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    std::strncpy(socketAddress.sun_path, address.c_str(), sizeof socketAddress.sun_path - 1);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress),
              0);
    return socket;
}

// A program that never reads fills its socket; the mouse loses the reports
// it does not take, as a real device's reader that does not read does, and
// goes on with the other programs and its commands.
TEST_F(VirtualMouseProgramTest, AProgramThatTakesNoReportsHoldsUpNeitherOthersNorCommands) {
    start();
    const int idle = connectUnix(address());
    ASSERT_EQ(program_->nextLine(), "connected");
    ReceivedReports received(*reader_);
    // Far more than the idle program's socket holds.
    std::string flood;
    for (int i = 0; i < 3000; ++i) {
        flood += "release\n";
    }
    flood.pop_back();
    program_->command(flood);
    // The other program may lose some of a burst itself: a press is sent
    // until it arrives.
    bool pressed = false;
    for (int attempt = 0; attempt < 10 && !pressed; ++attempt) {
        program_->command("press 3");
        pressed = received.waitFor(padded({0x06, 0xF3}, 9), 1s);
    }
    EXPECT_TRUE(pressed) << "the other program gets no reports";
    program_->command("quit");
    EXPECT_EQ(program_->waitFor(5s), 0) << "the mouse no longer takes commands";
    ::close(idle);
}

TEST_F(VirtualMouseProgramTest, ClosingTheProgramSideIsADisconnection) {
    start();
    reader_.reset();
    writer_.reset();
    backend_.reset();
    EXPECT_EQ(program_->nextLine(), "disconnected");
    program_->closeInput();  // the end of standard input ends the program
    EXPECT_EQ(program_->waitFor(5s), 0);
}

TEST_F(VirtualMouseProgramTest, TheSocketIsPrivateAndAStaleOneIsReplaced) {
    {
        // A socket file left by a mouse that is gone.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        std::strcpy(socketAddress.sun_path, address().c_str());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress),
                  0);
        ::close(stale);
    }
    start();
    struct stat status {};
    ASSERT_EQ(::lstat(address().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(VirtualMouseProgramTest, WhatElseIsAtTheAddressIsLeftAlone) {
    std::ofstream(address()) << "keep me";
    MouseProgram onFile({address()});
    EXPECT_EQ(onFile.waitFor(5s), 1);
    std::ifstream kept(address());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    fs::remove(address());

    // A mouse that is running keeps its address.
    start();
    MouseProgram second({address()});
    EXPECT_EQ(second.waitFor(5s), 1);
    program_->command("press 3");
    EXPECT_EQ(read(), padded({0x06, 0xF3}, 9));
}

TEST_F(VirtualMouseProgramTest, AProgramThatIsNoMouseIsRefused) {
    std::string error;
    EXPECT_FALSE(connectVirtualMouse(address(), error));
    EXPECT_NE(error.find(address()), std::string::npos) << error;

    // Something listening that does not speak as the mouse.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    std::strcpy(socketAddress.sun_path, address().c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress),
              0);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto answer = std::async(std::launch::async, [&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const char garbage[] = "HTTP/1.1 200 OK\r\n";
        [[maybe_unused]] auto sent = ::send(peer, garbage, sizeof garbage - 1, MSG_NOSIGNAL);
        return peer;
    });
    EXPECT_FALSE(connectVirtualMouse(address(), error));
    EXPECT_NE(error.find("did not answer as a virtual mouse"), std::string::npos) << error;
    ::close(answer.get());
    ::close(listener);

    EXPECT_FALSE(connectVirtualMouse(std::string(200, 'x'), error));
}

// The loopback TCP entrance for programs without Unix sockets.
struct TcpEntranceFile {
    int port = 0;
    std::string secret;
};

std::optional<TcpEntranceFile> readEntrance(const std::string& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::ifstream in(file);
    TcpEntranceFile entrance;
    if (!(in >> entrance.port >> entrance.secret)) {
        return std::nullopt;
    }
    return entrance;
}

int connectTcp(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback), 0);
    return socket;
}

void sendText(int socket, std::string_view text) {
    ASSERT_EQ(::send(socket, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
}

// What arrives until the mouse closes the link (or 5 s pass).
std::string receiveUntilClosed(int socket) {
    std::string received;
    char buffer[256];
    pollfd fd{socket, POLLIN, 0};
    while (::poll(&fd, 1, 5000) > 0) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return received;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    ADD_FAILURE() << "the link stayed open";
    return received;
}

TEST_F(VirtualMouseProgramTest, TcpClientsMustGiveTheSecretFirst) {
    MouseProgram program({address()});
    const std::string file = address() + ".tcp";
    const auto entrance = readEntrance(file);
    ASSERT_TRUE(entrance);
    EXPECT_EQ(entrance->secret.size(), 32u);
    EXPECT_EQ(entrance->secret.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
    struct stat status {};
    ASSERT_EQ(::lstat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A wrong secret, a short one with the link closed, and silence: each is
    // dropped without a word of the mouse's.
    std::string wrong = entrance->secret;
    wrong[5] = wrong[5] == '0' ? '1' : '0';
    const int wrongClient = connectTcp(entrance->port);
    sendText(wrongClient, wrong);
    EXPECT_EQ(receiveUntilClosed(wrongClient), "");
    const int silent = connectTcp(entrance->port);
    EXPECT_EQ(receiveUntilClosed(silent), "") << "dropped after the time for the secret";
    const int shortClient = connectTcp(entrance->port);
    sendText(shortClient, entrance->secret.substr(0, 31));
    ::shutdown(shortClient, SHUT_WR);
    EXPECT_EQ(receiveUntilClosed(shortClient), "");
    for (int socket : {wrongClient, silent, shortClient}) {
        ::close(socket);
    }

    // The secret, in two pieces: then the link is the mouse's own.
    const int client = connectTcp(entrance->port);
    sendText(client, entrance->secret.substr(0, 10));
    std::this_thread::sleep_for(20ms);
    sendText(client, entrance->secret.substr(10));
    EXPECT_EQ(program.nextLine(), "connected");
    MouseFrameReader reader;
    std::uint8_t buffer[64];
    std::optional<MouseFrame> hello;
    pollfd fd{client, POLLIN, 0};
    while (!hello && ::poll(&fd, 1, 5000) > 0) {
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        ASSERT_GT(count, 0);
        reader.append({buffer, static_cast<std::size_t>(count)});
        hello = reader.next();
    }
    ASSERT_TRUE(hello);
    EXPECT_EQ(decodeMouseHello(hello->payload), (MouseHello{9, 9}));
    const auto frame = encodeMouseFrame(MouseFrameType::FeatureReport,
                                        Bytes{0x07, 0x10, 0x01, 0x01, 0, 0, 0, 0, 0});
    ASSERT_EQ(::send(client, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
    EXPECT_EQ(program.nextLine(), "feature 07 10 01 01 00 00 00 00 00");

    program.command("quit");
    EXPECT_EQ(program.nextLine(), "disconnected");
    EXPECT_EQ(program.waitFor(5s), 0);
    EXPECT_FALSE(fs::exists(file)) << "the entrance file is removed at the end";
    ::close(client);
}

// Whether the mouse closed the link within `timeout`, having sent nothing.
bool closedWithin(int socket, std::chrono::milliseconds timeout) {
    pollfd fd{socket, POLLIN, 0};
    char byte;
    return ::poll(&fd, 1, static_cast<int>(timeout.count())) == 1 &&
           ::recv(socket, &byte, 1, MSG_DONTWAIT) == 0;
}

// Connections that have not given the secret are capped: one more pushes out
// the one that has waited longest, long before its time for the secret is
// up, and a program that gives the secret at once still gets in.
TEST_F(VirtualMouseProgramTest, ConnectionsWaitingForTheSecretAreCapped) {
    MouseProgram program({address()});
    const auto entrance = readEntrance(address() + ".tcp");
    ASSERT_TRUE(entrance);
    std::vector<int> waiting;
    for (std::size_t i = 0; i <= kMaxWaitingTcpClients; ++i) {
        waiting.push_back(connectTcp(entrance->port));
    }
    EXPECT_TRUE(closedWithin(waiting[0], 1s)) << "the oldest is not pushed out";
    for (std::size_t i = 1; i < waiting.size(); ++i) {
        EXPECT_FALSE(closedWithin(waiting[i], 0ms)) << i;
    }
    const int client = connectTcp(entrance->port);
    sendText(client, entrance->secret);
    EXPECT_EQ(program.nextLine(), "connected");
    for (const int socket : waiting) {
        ::close(socket);
    }
    ::close(client);
}

TEST_F(VirtualMouseProgramTest, AStaleEntranceFileIsReplaced) {
    std::ofstream(address() + ".tcp") << "1 0123456789abcdef0123456789abcdef\n";
    start();
    const auto entrance = readEntrance(address() + ".tcp");
    ASSERT_TRUE(entrance);
    EXPECT_NE(entrance->secret, "0123456789abcdef0123456789abcdef");
}

// Both ends check that the other runs as the same user.
TEST_F(VirtualMouseProgramTest, OtherUsersAreRefusedAtBothEnds) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as another user";
    }
    start();
    // The socket's mode keeps others out; open it up to reach the peer check.
    ASSERT_EQ(::chmod(address().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    std::strcpy(socketAddress.sun_path, address().c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls between fork and _exit.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) !=
            0) {
            ::_exit(3);
        }
        char byte;
        // Refused: the connection closes before the mouse says anything.
        ::_exit(::recv(socket, &byte, 1, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    program_->command("press 1");
    EXPECT_EQ(read(), padded({0x06, 0xF1}, 9)) << "the refused peer did not disturb the mouse";

    // A mouse run by another user is not used.
    const std::string otherAddress = (folder_.path() / "other").string();
    MouseProgram other({otherAddress}, kNobody);
    for (int i = 0; i < 500 && !fs::exists(otherAddress); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::string error;
    // Until it listens, a connection is refused for another reason.
    for (int i = 0; i < 500 && error.find("another user") == std::string::npos; ++i) {
        EXPECT_FALSE(connectVirtualMouse(otherAddress, error));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarvik
