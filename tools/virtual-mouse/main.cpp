// tarvik-virtual-mouse ADDRESS [--feature-length N] [--input-length N]
// tarvik-virtual-mouse --uhid [--layout shared|separate] [--feature-length N] [--input-length N]
//
// Behaves as the mouse at a local socket, for trying and testing the program
// without the mouse. Prints "connected" and "disconnected" as programs come
// and go, and one line per feature report received:
//
//   feature 07 10 01 01 00 00 00 00 00
//
// Reads commands on standard input, one a line:
//   press B           button B (1 to 8) pressed: input report 06, F0 + its key number
//   release           input report 06 00 (also the activation report)
//   report HH HH ...  an input report of exactly these bytes
//   unplug            the mouse is removed: every connected program is told
//   plug              the mouse is plugged in again (--uhid; a socket always
//                     takes the next program)
//   quit              ends the program (so does the end of standard input)
//
// With --uhid it is instead a real kernel HID device made through /dev/uhid
// (which it must be allowed to write: root, or a udev rule), with the mouse's
// vendor and product IDs and its pointer and two vendor collections: on one
// interface (--layout shared, the default) or on one interface each
// (separate). The kernel makes hidraw nodes of it, which the programs find as
// they find the mouse. It prints "plugged" and "unplugged" as the device comes
// and goes, and the same "feature" lines.
//
// Only the user who started it can connect: the socket is created with mode
// 0600 and every peer's user ID is checked.
//
// For programs that have no Unix sockets (the Windows build under Wine), it
// also listens on a loopback TCP port chosen by the system and writes
// ADDRESS.tcp (mode 0600, removed at the end) holding one line:
//
//   PORT SECRET
//
// SECRET is 32 hex digits from /dev/urandom. A TCP client must send the 32
// characters of the secret first, within 2 seconds, or it is dropped; then the
// link is the same as over the Unix socket. At most 8 connections wait to give
// the secret; a further one pushes out the one that has waited longest.
//
// The mouse never waits for a program: one that does not read its input
// reports loses those beyond 64 waiting, as a reader of a real HID device
// does, and the others and the commands carry on.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_settings.h"
#include "core/mouse_identity.h"
#include "mouse_commands.h"
#include "platform/hid_backend.h"
#include "platform/linux/unique_fd.h"
#include "platform/virtual/mouse_protocol.h"
#include "uhid_mouse.h"

namespace tarvik {
namespace {

constexpr const char* kProgram = "tarvik-virtual-mouse";

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void complain(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    std::fflush(stderr);
}

std::string hexLine(std::string_view word, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line(word);
    for (std::uint8_t byte : bytes) {
        line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    return line;
}

struct Options {
    std::string address;
    bool uhid = false;
    MouseInterfaceLayout layout = MouseInterfaceLayout::Shared;
    std::size_t featureLength = kDefaultFeatureReportLength;
    std::size_t inputLength = kDefaultInputReportLength;
};

std::optional<std::size_t> parseLength(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > kMaxMouseFramePayload) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--feature-length" || arg == "--input-length") {
            const auto length = i + 1 < argc ? parseLength(argv[i + 1]) : std::nullopt;
            if (!length) {
                complain(std::string(arg) + " takes a length from 1 to " +
                         std::to_string(kMaxMouseFramePayload));
                return std::nullopt;
            }
            (arg == "--feature-length" ? options.featureLength : options.inputLength) = *length;
            ++i;
        } else if (arg == "--uhid") {
            options.uhid = true;
        } else if (arg == "--layout" && i + 1 < argc &&
                   (argv[i + 1] == std::string_view("shared") ||
                    argv[i + 1] == std::string_view("separate"))) {
            options.layout = argv[i + 1] == std::string_view("shared")
                                 ? MouseInterfaceLayout::Shared
                                 : MouseInterfaceLayout::Separate;
            ++i;
        } else if (arg.starts_with("-") || !options.address.empty()) {
            complain("unexpected argument: " + std::string(arg));
            return std::nullopt;
        } else {
            options.address = arg;
        }
    }
    if (options.uhid) {
        // The device's reports carry their ID and at least one byte.
        if (!options.address.empty() || options.inputLength < 2 || options.featureLength < 2) {
            complain("--uhid takes no address, and report lengths of at least 2");
            return std::nullopt;
        }
        return options;
    }
    if (options.address.empty()) {
        return std::nullopt;
    }
    return options;
}

// Creates the listening socket at `address`. A socket file left behind by a
// mouse that is gone is replaced; anything else at that path is left alone.
UniqueFd listenAt(const std::string& address, struct stat& created) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    if (address.size() >= sizeof socketAddress.sun_path) {
        complain("the address is longer than a socket path may be (" +
                 std::to_string(sizeof socketAddress.sun_path - 1) + " bytes)");
        return UniqueFd();
    }
    std::memcpy(socketAddress.sun_path, address.data(), address.size());
    const auto* generic = reinterpret_cast<const sockaddr*>(&socketAddress);

    struct stat existing {};
    if (::lstat(address.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            complain(address + " exists and is not a socket; choose another address");
            return UniqueFd();
        }
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe && ::connect(probe.get(), generic, sizeof socketAddress) == 0) {
            complain("another virtual mouse is listening at " + address);
            return UniqueFd();
        }
        if (::unlink(address.c_str()) < 0) {
            complain("cannot remove the stale socket " + address + ": " + std::strerror(errno));
            return UniqueFd();
        }
    }

    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) {
        complain(std::string("cannot create a socket: ") + std::strerror(errno));
        return UniqueFd();
    }
    // The socket file is born with mode 0600: no moment in which others may connect.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(listener.get(), generic, sizeof socketAddress);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound < 0) {
        complain("cannot listen at " + address + ": " + std::strerror(bindError));
        return UniqueFd();
    }
    if (::lstat(address.c_str(), &created) < 0 || ::listen(listener.get(), 8) < 0) {
        complain("cannot listen at " + address + ": " + std::strerror(errno));
        ::unlink(address.c_str());
        return UniqueFd();
    }
    return listener;
}

constexpr std::chrono::seconds kSecretTimeout{2};

// 32 hex digits from /dev/urandom; empty when it cannot be read.
std::string randomSecret() {
    UniqueFd random(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    std::array<std::uint8_t, kTcpSecretLength / 2> bytes{};
    std::size_t filled = 0;
    while (random && filled < bytes.size()) {
        const ssize_t count = ::read(random.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return {};
        }
        filled += static_cast<std::size_t>(count);
    }
    if (!random) {
        return {};
    }
    std::string secret = hexLine("", bytes);
    std::erase(secret, ' ');
    return secret;
}

// Compares without stopping at the first difference.
bool sameSecret(std::string_view given, std::string_view secret) {
    if (given.size() != secret.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return difference == 0;
}

// The loopback listener and the file that tells its port and secret.
struct TcpEntrance {
    UniqueFd listener;
    std::string secret;
    std::string file;
    struct stat fileStatus {};
};

std::optional<TcpEntrance> openTcpEntrance(const std::string& address) {
    TcpEntrance entrance;
    entrance.file = address + ".tcp";
    entrance.secret = randomSecret();
    if (entrance.secret.size() != kTcpSecretLength) {
        complain("cannot read a secret from /dev/urandom");
        return std::nullopt;
    }
    entrance.listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = 0;
    socklen_t length = sizeof loopback;
    if (!entrance.listener ||
        ::bind(entrance.listener.get(), reinterpret_cast<const sockaddr*>(&loopback),
               sizeof loopback) < 0 ||
        ::listen(entrance.listener.get(), 8) < 0 ||
        ::getsockname(entrance.listener.get(), reinterpret_cast<sockaddr*>(&loopback), &length) <
            0) {
        complain(std::string("cannot listen on a loopback TCP port: ") + std::strerror(errno));
        return std::nullopt;
    }
    // This run owns the address now, so a file of the same name is a
    // leftover of a mouse that is gone; anything but a plain file is kept.
    struct stat existing {};
    if (::lstat(entrance.file.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ::unlink(entrance.file.c_str()) < 0) {
            complain("cannot replace " + entrance.file);
            return std::nullopt;
        }
    }
    UniqueFd file(
        ::open(entrance.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const std::string line =
        std::to_string(ntohs(loopback.sin_port)) + ' ' + entrance.secret + '\n';
    if (!file ||
        ::write(file.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::fstat(file.get(), &entrance.fileStatus) < 0) {
        complain("cannot write " + entrance.file + ": " + std::strerror(errno));
        if (file) {
            ::unlink(entrance.file.c_str());
        }
        return std::nullopt;
    }
    return entrance;
}

void removeTcpFile(const TcpEntrance& entrance) {
    struct stat now {};
    if (::lstat(entrance.file.c_str(), &now) == 0 && now.st_dev == entrance.fileStatus.st_dev &&
        now.st_ino == entrance.fileStatus.st_ino) {
        ::unlink(entrance.file.c_str());
    }
}

// A connected program: its socket never blocks the mouse. What it has not
// taken yet waits in `outgoing`, whole frames, the first maybe partly sent.
struct Client {
    UniqueFd socket;
    MouseFrameReader reader;
    std::deque<std::vector<std::uint8_t>> outgoing;
    std::size_t sentOfFirst = 0;
    bool losingReports = false;  // said once, when it starts to lose them
};

// A TCP client that has yet to prove the secret.
struct Stranger {
    UniqueFd socket;
    std::string given;
    std::chrono::steady_clock::time_point deadline;
};

class VirtualMouseProgram {
  public:
    VirtualMouseProgram(Options options, UniqueFd listener, UniqueFd signals, TcpEntrance& entrance)
        : options_(std::move(options)),
          listener_(std::move(listener)),
          signals_(std::move(signals)),
          entrance_(entrance) {}

    void run() {
        while (!quit_) {
            std::vector<pollfd> fds;
            fds.push_back({listener_.get(), POLLIN, 0});
            fds.push_back({signals_.get(), POLLIN, 0});
            fds.push_back({stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0});
            fds.push_back({entrance_.listener.get(), POLLIN, 0});
            for (const Client& client : clients_) {
                const short events = client.outgoing.empty() ? POLLIN : POLLIN | POLLOUT;
                fds.push_back({client.socket.get(), events, 0});
            }
            for (const Stranger& stranger : strangers_) {
                fds.push_back({stranger.socket.get(), POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), pollTimeout()) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                complain(std::string("poll failed: ") + std::strerror(errno));
                break;
            }
            if (fds[1].revents != 0) {
                break;  // SIGINT or SIGTERM
            }
            // Clients first: feature reports that arrived are printed before
            // the next command is carried out.
            const std::size_t clientCount = clients_.size();
            auto client = clients_.begin();
            for (std::size_t i = 4; i < 4 + clientCount; ++i) {
                const short revents = fds[i].revents;
                const bool alive = ((revents & POLLOUT) == 0 || flush(*client)) &&
                                   ((revents & ~POLLOUT) == 0 || receiveFrom(*client));
                client = alive ? std::next(client) : drop(client);
            }
            checkStrangers({fds.data() + 4 + clientCount, fds.size() - 4 - clientCount});
            if (fds[2].revents != 0) {
                readCommands();
            }
            if (fds[0].revents != 0) {
                accept();
            }
            if (fds[3].revents != 0) {
                acceptTcp();
            }
        }
        while (!clients_.empty()) {
            drop(clients_.begin());
        }
    }

  private:
    int pollTimeout() const {
        if (strangers_.empty()) {
            return -1;
        }
        const auto first = std::min_element(
            strangers_.begin(), strangers_.end(),
            [](const Stranger& a, const Stranger& b) { return a.deadline < b.deadline; });
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            first->deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(left.count() + 1, 0));
    }

    void acceptTcp() {
        UniqueFd socket(
            ::accept4(entrance_.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket) {
            return;
        }
        if (strangers_.size() >= kMaxWaitingTcpClients) {
            complain("too many TCP connections wait to give the secret; the oldest is dropped");
            strangers_.pop_front();
        }
        strangers_.push_back(
            {std::move(socket), {}, std::chrono::steady_clock::now() + kSecretTimeout});
    }

    // Reads what the strangers sent; the ones that proved the secret become
    // clients, the ones that failed or took too long are dropped.
    void checkStrangers(std::span<const pollfd> fds) {
        const auto now = std::chrono::steady_clock::now();
        auto stranger = strangers_.begin();
        for (std::size_t i = 0; stranger != strangers_.end(); ++i) {
            enum { Waiting, Proved, Refused } outcome = Waiting;
            if (i < fds.size() && fds[i].revents != 0) {
                char buffer[kTcpSecretLength];
                const std::size_t wanted = kTcpSecretLength - stranger->given.size();
                const ssize_t count = ::recv(stranger->socket.get(), buffer, wanted, 0);
                if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
                    // nothing yet
                } else if (count <= 0) {
                    outcome = Refused;
                } else {
                    stranger->given.append(buffer, static_cast<std::size_t>(count));
                    if (stranger->given.size() == kTcpSecretLength) {
                        outcome = sameSecret(stranger->given, entrance_.secret) ? Proved : Refused;
                    }
                }
            }
            if (outcome == Waiting && now >= stranger->deadline) {
                outcome = Refused;
            }
            if (outcome == Refused) {
                complain("refused a TCP connection that did not give the secret");
            } else if (outcome == Proved) {
                welcome(std::move(stranger->socket));
            }
            stranger = outcome == Waiting ? std::next(stranger) : strangers_.erase(stranger);
        }
    }

    void welcome(UniqueFd socket) {
        Client& client = clients_.emplace_back(Client{std::move(socket), {}, {}, 0, false});
        client.outgoing.push_back(encodeMouseHello({options_.inputLength, options_.featureLength}));
        if (!flush(client)) {
            clients_.pop_back();
            return;
        }
        say("connected");
    }

    void accept() {
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket) {
            return;
        }
        ucred peer{};
        socklen_t peerSize = sizeof peer;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) < 0 ||
            peer.uid != ::geteuid()) {
            complain("refused a connection from user " + std::to_string(peer.uid));
            return;
        }
        welcome(std::move(socket));
    }

    std::list<Client>::iterator drop(std::list<Client>::iterator client) {
        say("disconnected");
        return clients_.erase(client);
    }

    // False when the program went away or broke the protocol.
    bool receiveFrom(Client& client) {
        std::array<std::uint8_t, 4096> buffer;
        const ssize_t count = ::recv(client.socket.get(), buffer.data(), buffer.size(), 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        if (count <= 0) {
            return false;
        }
        client.reader.append({buffer.data(), static_cast<std::size_t>(count)});
        while (auto frame = client.reader.next()) {
            if (frame->type != MouseFrameType::FeatureReport) {
                complain("a program sent a frame the mouse does not take; it is disconnected");
                return false;
            }
            say(hexLine("feature", frame->payload));
        }
        if (client.reader.failed()) {
            complain("a program sent bytes that are no frame; it is disconnected");
            return false;
        }
        return true;
    }

    void readCommands() {
        std::string complaint;
        const auto lines = lines_.readFrom(STDIN_FILENO, complaint);
        if (!lines) {
            stdinOpen_ = false;
            quit_ = true;
            return;
        }
        for (const std::string& line : *lines) {
            if (!quit_) {
                command(line);
            }
        }
        if (!complaint.empty()) {
            complain(complaint);
        }
    }

    void command(std::string_view line) {
        std::string complaint;
        const auto parsed = parseMouseCommand(line, options_.inputLength, complaint);
        if (!parsed) {
            if (!complaint.empty()) {
                complain(complaint);
            }
            return;
        }
        switch (parsed->kind) {
            case MouseCommandKind::Input:
                sendInput(parsed->report);
                break;
            case MouseCommandKind::Unplug:
                // Told as far as the program takes it now; the link closing
                // tells the rest.
                for (auto client = clients_.begin(); client != clients_.end();) {
                    client->outgoing.push_back(encodeMouseFrame(MouseFrameType::Unplug, {}));
                    flush(*client);
                    client = drop(client);
                }
                break;
            case MouseCommandKind::Plug:
                // The socket always takes the next program: nothing to do.
                break;
            case MouseCommandKind::Quit:
                quit_ = true;
                break;
        }
    }

    void sendInput(const std::vector<std::uint8_t>& report) {
        if (clients_.empty()) {
            complain("no program is connected; the report is dropped");
            return;
        }
        const auto frame = encodeMouseFrame(MouseFrameType::InputReport, report);
        for (auto client = clients_.begin(); client != clients_.end();) {
            if (client->outgoing.size() >= kMaxWaitingInputReports) {
                if (!client->losingReports) {
                    complain("a program does not take its input reports; it loses them");
                    client->losingReports = true;
                }
                ++client;
                continue;
            }
            client->outgoing.push_back(frame);
            client = flush(*client) ? std::next(client) : drop(client);
        }
    }

    // Sends what the program takes now; false when the link is broken.
    static bool flush(Client& client) {
        while (!client.outgoing.empty()) {
            const std::vector<std::uint8_t>& first = client.outgoing.front();
            const ssize_t sent =
                ::send(client.socket.get(), first.data() + client.sentOfFirst,
                       first.size() - client.sentOfFirst, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            client.sentOfFirst += static_cast<std::size_t>(sent);
            if (client.sentOfFirst == first.size()) {
                client.outgoing.pop_front();
                client.sentOfFirst = 0;
            }
        }
        client.losingReports = false;
        return true;
    }

    Options options_;
    UniqueFd listener_;
    UniqueFd signals_;
    TcpEntrance& entrance_;
    std::list<Client> clients_;
    std::list<Stranger> strangers_;
    CommandLines lines_;
    bool stdinOpen_ = true;
    bool quit_ = false;
};

int run(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s ADDRESS [--feature-length N] [--input-length N]\n"
                     "       %s --uhid [--layout shared|separate] [--feature-length N] "
                     "[--input-length N]\n",
                     kProgram, kProgram);
        return 2;
    }
    if (options->uhid) {
        return runUhidMouse({options->layout, options->inputLength, options->featureLength});
    }
    // SIGINT and SIGTERM end the loop so that the socket file is removed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    UniqueFd signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC));

    struct stat created {};
    UniqueFd listener = listenAt(options->address, created);
    if (!listener) {
        return 1;
    }
    auto entrance = openTcpEntrance(options->address);
    if (!entrance) {
        ::unlink(options->address.c_str());
        return 1;
    }
    complain("listening at " + options->address);
    VirtualMouseProgram(*options, std::move(listener), std::move(signals), *entrance).run();
    removeTcpFile(*entrance);

    // Remove the socket file only if it is still the one this run created.
    struct stat now {};
    if (::lstat(options->address.c_str(), &now) == 0 && now.st_dev == created.st_dev &&
        now.st_ino == created.st_ino) {
        ::unlink(options->address.c_str());
    }
    return 0;
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
    return tarvik::run(argc, argv);
}
