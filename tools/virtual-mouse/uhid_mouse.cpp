#include "uhid_mouse.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/feature_reports.h"
#include "core/mouse_identity.h"
#include "mouse_commands.h"
#include "platform/linux/unique_fd.h"

namespace tarvik {

namespace {

constexpr const char* kProgram = "tarvik-virtual-mouse";
constexpr const char* kUhidPath = "/dev/uhid";
constexpr const char* kDeviceName = "TARVIK GAMING MOUSE (virtual)";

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

// What the user can do when /dev/uhid cannot be opened.
std::string uhidOpenAdvice(int error) {
    const std::string why = std::string("cannot open ") + kUhidPath + ": " + std::strerror(error);
    switch (error) {
        case EACCES:
        case EPERM:
            return why +
                   ". The virtual mouse needs write access to /dev/uhid: run it as root, or give "
                   "your user the node with a udev rule (KERNEL==\"uhid\", MODE=\"0660\", "
                   "GROUP=\"...\")";
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return why +
                   ". Load the kernel's uhid module (modprobe uhid), or give the virtual "
                   "mouse a socket address instead of --uhid";
        default:
            return why;
    }
}

bool writeEvent(int fd, const uhid_event& event) {
    ssize_t written;
    do {
        written = ::write(fd, &event, sizeof event);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof event);
}

// One kernel HID device: an interface of the mouse.
struct Interface {
    MouseInterfaceDescriptor descriptor;
    UniqueFd uhid;
};

class UhidMouse {
  public:
    UhidMouse(const UhidMouseOptions& options, UniqueFd signals)
        : options_(options), signals_(std::move(signals)) {
        for (auto& descriptor : mouseInterfaceDescriptors(options.layout, options.inputLength,
                                                          options.featureLength)) {
            interfaces_.push_back({std::move(descriptor), UniqueFd()});
        }
    }

    // False when the devices cannot be made; the user has been told why.
    bool plug() {
        for (std::size_t i = 0; i < interfaces_.size(); ++i) {
            Interface& interface = interfaces_[i];
            UniqueFd uhid(::open(kUhidPath, O_RDWR | O_CLOEXEC | O_NONBLOCK));
            if (!uhid) {
                complain(uhidOpenAdvice(errno));
                unplug();
                return false;
            }
            uhid_event event{};
            event.type = UHID_CREATE2;
            auto& create = event.u.create2;
            std::snprintf(reinterpret_cast<char*>(create.name), sizeof create.name, "%s",
                          kDeviceName);
            std::snprintf(reinterpret_cast<char*>(create.phys), sizeof create.phys,
                          "tarvik-virtual-mouse/input%zu", i);
            create.rd_size = static_cast<std::uint16_t>(interface.descriptor.bytes.size());
            create.bus = 0x03;  // USB, as the mouse is
            create.vendor = kMouseVendorId;
            create.product = kMouseProductId;
            create.version = 1;
            std::memcpy(create.rd_data, interface.descriptor.bytes.data(),
                        interface.descriptor.bytes.size());
            if (!writeEvent(uhid.get(), event)) {
                complain(std::string("the kernel did not take the mouse's device: ") +
                         std::strerror(errno));
                unplug();
                return false;
            }
            interface.uhid = std::move(uhid);
        }
        say("plugged");
        return true;
    }

    void unplug() {
        bool wasPlugged = false;
        for (Interface& interface : interfaces_) {
            if (interface.uhid) {
                uhid_event event{};
                event.type = UHID_DESTROY;
                writeEvent(interface.uhid.get(), event);
                interface.uhid.reset();
                wasPlugged = true;
            }
        }
        if (wasPlugged) {
            say("unplugged");
        }
    }

    void run() {
        while (!quit_) {
            std::vector<pollfd> fds;
            fds.push_back({signals_.get(), POLLIN, 0});
            fds.push_back({stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0});
            for (const Interface& interface : interfaces_) {
                fds.push_back({interface.uhid ? interface.uhid.get() : -1, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                complain(std::string("poll failed: ") + std::strerror(errno));
                break;
            }
            if (fds[0].revents != 0) {
                break;  // SIGINT or SIGTERM
            }
            // The kernel's requests first: a feature report that arrived is
            // printed before the next command is carried out.
            for (std::size_t i = 0; i < interfaces_.size(); ++i) {
                if (fds[2 + i].revents != 0) {
                    answerKernel(interfaces_[i]);
                }
            }
            if (fds[1].revents != 0) {
                readCommands();
            }
        }
        unplug();
    }

  private:
    void answerKernel(Interface& interface) {
        uhid_event event{};
        ssize_t count;
        do {
            count = ::read(interface.uhid.get(), &event, sizeof event);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            return;  // EAGAIN: nothing after all
        }
        switch (event.type) {
            case UHID_SET_REPORT:
                answerSetReport(interface, event.u.set_report);
                break;
            case UHID_GET_REPORT:
                answerGetReport(interface, event.u.get_report);
                break;
            default:
                break;  // start, stop, open, close, output: nothing to answer
        }
    }

    void answerSetReport(Interface& interface, const uhid_set_report_req& request) {
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.id;
        const std::span<const std::uint8_t> data(
            request.data, std::min<std::size_t>(request.size, sizeof request.data));
        if (request.rtype == UHID_FEATURE_REPORT && interface.descriptor.carriesFeature &&
            request.rnum == kFeatureReportId) {
            say(hexLine("feature", data));
            lastFeature_[request.rnum].assign(data.begin(), data.end());
            reply.u.set_report_reply.err = 0;
        } else {
            reply.u.set_report_reply.err = EIO;
        }
        writeEvent(interface.uhid.get(), reply);
    }

    // The mouse answers with the last feature report it was given, or zeros.
    void answerGetReport(Interface& interface, const uhid_get_report_req& request) {
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        auto& answer = reply.u.get_report_reply;
        answer.id = request.id;
        if (request.rtype == UHID_FEATURE_REPORT && interface.descriptor.carriesFeature &&
            request.rnum == kFeatureReportId) {
            std::vector<std::uint8_t> report = lastFeature_[request.rnum];
            report.resize(options_.featureLength, 0);
            report[0] = request.rnum;
            answer.err = 0;
            answer.size = static_cast<std::uint16_t>(report.size());
            std::memcpy(answer.data, report.data(), report.size());
        } else {
            answer.err = EIO;
        }
        writeEvent(interface.uhid.get(), reply);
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
                unplug();
                break;
            case MouseCommandKind::Plug:
                if (!plugged()) {
                    plug();
                }
                break;
            case MouseCommandKind::Quit:
                quit_ = true;
                break;
        }
    }

    bool plugged() const {
        return std::any_of(interfaces_.begin(), interfaces_.end(),
                           [](const Interface& interface) { return bool(interface.uhid); });
    }

    void sendInput(const std::vector<std::uint8_t>& report) {
        const auto carrier = std::find_if(
            interfaces_.begin(), interfaces_.end(),
            [](const Interface& interface) { return interface.descriptor.carriesInput; });
        if (carrier == interfaces_.end() || !carrier->uhid) {
            complain("the mouse is unplugged; the report is dropped");
            return;
        }
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = static_cast<std::uint16_t>(report.size());
        std::memcpy(event.u.input2.data, report.data(), report.size());
        if (!writeEvent(carrier->uhid.get(), event)) {
            complain(std::string("the kernel did not take the input report: ") +
                     std::strerror(errno));
        }
    }

    UhidMouseOptions options_;
    UniqueFd signals_;
    std::vector<Interface> interfaces_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> lastFeature_;
    CommandLines lines_;
    bool stdinOpen_ = true;
    bool quit_ = false;
};

}  // namespace

int runUhidMouse(const UhidMouseOptions& options) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    UniqueFd signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC));

    UhidMouse mouse(options, std::move(signals));
    if (!mouse.plug()) {
        return 1;
    }
    mouse.run();
    return 0;
}

}  // namespace tarvik
