// The recorder's keyboard through the kernel's event devices: each keyboard
// is grabbed (EVIOCGRAB) for the recording, so its keys reach this program
// alone, whatever the desktop.
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/key_table.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/own_input_device.h"
#include "platform/linux/unique_fd.h"

namespace tarvik {

namespace {

constexpr std::size_t bitBytes(std::size_t bits) {
    return (bits + 7) / 8;
}

bool bitIsSet(std::span<const std::uint8_t> bits, std::size_t bit) {
    return bit / 8 < bits.size() && (bits[bit / 8] & (1u << (bit % 8))) != 0;
}

std::chrono::nanoseconds monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class SystemEvdevKeyboard final : public EvdevKeyboard {
  public:
    SystemEvdevKeyboard(UniqueFd fd, std::string path, bool monotonic)
        : fd_(std::move(fd)), path_(std::move(path)), monotonic_(monotonic) {}

    int fd() const override { return fd_.get(); }

    bool anyKeyDown() override {
        std::array<std::uint8_t, bitBytes(KEY_CNT)> state{};
        if (::ioctl(fd_.get(), EVIOCGKEY(state.size()), state.data()) < 0) {
            return true;  // unknown: do not risk leaving a key held for the desktop
        }
        return anyKeyDownIn(state);
    }

    bool grab() override { return ::ioctl(fd_.get(), EVIOCGRAB, 1) == 0; }
    void ungrab() override { ::ioctl(fd_.get(), EVIOCGRAB, 0); }
    bool monotonicTimes() const override { return monotonic_; }
    std::string name() const override { return path_; }

  private:
    UniqueFd fd_;
    std::string path_;
    bool monotonic_;
};

std::unique_ptr<EvdevKeyboard> openKeyboard(const std::string& path, bool& readable) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    readable = static_cast<bool>(fd);
    if (!fd) {
        return nullptr;
    }
    std::array<std::uint8_t, bitBytes(EV_CNT)> types{};
    std::array<std::uint8_t, bitBytes(KEY_CNT)> keys{};
    std::array<char, 256> name{};
    std::array<char, 256> phys{};
    input_id id{};
    if (::ioctl(fd.get(), EVIOCGBIT(0, types.size()), types.data()) < 0 ||
        ::ioctl(fd.get(), EVIOCGBIT(EV_KEY, keys.size()), keys.data()) < 0 ||
        ::ioctl(fd.get(), EVIOCGID, &id) < 0) {
        return nullptr;
    }
    // A device without a name or a physical path fails these; it keeps them
    // empty.
    ::ioctl(fd.get(), EVIOCGNAME(name.size() - 1), name.data());
    ::ioctl(fd.get(), EVIOCGPHYS(phys.size() - 1), phys.data());
    if (!isRecordableKeyboard(types, keys, {name.data(), phys.data(), id.bustype})) {
        return nullptr;
    }
    int clock = CLOCK_MONOTONIC;
    const bool monotonic = ::ioctl(fd.get(), EVIOCSCLOCKID, &clock) == 0;
    return std::make_unique<SystemEvdevKeyboard>(std::move(fd), path, monotonic);
}

class EvdevKeyboardCapture final : public KeyboardCapture {
  public:
    EvdevKeyboardCapture(EvdevKeyboardOpener open, const Clock& clock,
                         std::unique_ptr<KeyboardLayout> layout)
        : open_(std::move(open)), clock_(clock), layout_(std::move(layout)) {}
    ~EvdevKeyboardCapture() override { stop(); }
    EvdevKeyboardCapture(const EvdevKeyboardCapture&) = delete;
    EvdevKeyboardCapture& operator=(const EvdevKeyboardCapture&) = delete;

    bool start(std::function<void(const CapturedKey&)> deliver) override {
        const std::lock_guard lock(mutex_);
        if (thread_.joinable()) {
            setProblem("the keyboard is already being captured");
            return false;
        }
        std::string problem;
        std::vector<std::unique_ptr<EvdevKeyboard>> keyboards = open_(problem);
        if (keyboards.empty()) {
            setProblem(problem.empty() ? "no keyboard can be grabbed" : problem);
            return false;
        }
        UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake) {
            setProblem(std::string("cannot make an event descriptor: ") + std::strerror(errno));
            return false;
        }
        setProblem({});
        wake_ = std::move(wake);
        thread_ = std::thread(
            [this, keyboards = std::move(keyboards), deliver = std::move(deliver)]() mutable {
                run(std::move(keyboards), deliver);
            });
        return true;
    }

    void stop() override {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
        wake_.reset();
    }

    Reach reach() const override { return Reach::Desktop; }

    std::string problem() const override {
        const std::lock_guard lock(problemMutex_);
        return problem_;
    }

  private:
    void setProblem(std::string problem) {
        const std::lock_guard lock(problemMutex_);
        problem_ = std::move(problem);
    }

    struct Keyboard {
        std::unique_ptr<EvdevKeyboard> device;
        bool grabbed = false;
    };

    // A key held while the grab begins would have its release taken from the
    // desktop, which would then see it held for ever: a keyboard is grabbed
    // only once all its keys are up. Its events until then are the
    // desktop's.
    static void grabWhenAllKeysUp(Keyboard& keyboard) {
        if (keyboard.device->anyKeyDown() || !keyboard.device->grab()) {
            return;
        }
        // A key pressed between the look and the grab was seen by the desktop.
        if (keyboard.device->anyKeyDown()) {
            keyboard.device->ungrab();
            return;
        }
        keyboard.grabbed = true;
    }

    Clock::TimePoint timeOf(const EvdevKeyboard& device, const input_event& event) const {
        const Clock::TimePoint now = clock_.now();
        if (!device.monotonicTimes()) {
            return now;
        }
        const auto stamp = std::chrono::seconds(event.input_event_sec) +
                           std::chrono::microseconds(event.input_event_usec);
        return strikeTime(stamp, monotonicNow(), now);
    }

    // False when the device is gone (unplugged).
    bool readEvents(Keyboard& keyboard, const std::function<void(const CapturedKey&)>& deliver) {
        std::array<input_event, 64> events;
        for (;;) {
            const ssize_t got = ::read(keyboard.device->fd(), events.data(), sizeof events);
            if (got < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            if (got == 0) {
                return false;
            }
            const std::size_t count = static_cast<std::size_t>(got) / sizeof(input_event);
            if (keyboard.grabbed) {
                for (std::size_t i = 0; i < count; ++i) {
                    const input_event& event = events[i];
                    if (const auto key =
                            capturedKeyOfEvent(event.type, event.code, event.value,
                                               timeOf(*keyboard.device, event), layout_.get())) {
                        deliver(*key);
                    }
                }
            }
            if (static_cast<std::size_t>(got) < sizeof events) {
                return true;
            }
        }
    }

    void run(std::vector<std::unique_ptr<EvdevKeyboard>> devices,
             const std::function<void(const CapturedKey&)>& deliver) {
        std::vector<Keyboard> keyboards;
        for (auto& device : devices) {
            keyboards.push_back({std::move(device)});
        }
        for (;;) {
            std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}};
            for (Keyboard& keyboard : keyboards) {
                if (!keyboard.grabbed) {
                    // What came before the grab went to the desktop as well.
                    drain(*keyboard.device);
                    grabWhenAllKeysUp(keyboard);
                }
                fds.push_back({keyboard.device->fd(), POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                break;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                break;
            }
            for (std::size_t i = keyboards.size(); i-- > 0;) {
                const short events = fds[i + 1].revents;
                if (events == 0) {
                    continue;
                }
                if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0 ||
                    !readEvents(keyboards[i], deliver)) {
                    keyboards.erase(keyboards.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        }
        for (Keyboard& keyboard : keyboards) {
            if (keyboard.grabbed) {
                // Keys typed before the stop that this thread had not read yet.
                readEvents(keyboard, deliver);
                keyboard.device->ungrab();
            }
        }
    }

    static void drain(EvdevKeyboard& device) {
        std::array<input_event, 64> events;
        while (::read(device.fd(), events.data(), sizeof events) > 0) {
        }
    }

    EvdevKeyboardOpener open_;
    const Clock& clock_;
    std::unique_ptr<KeyboardLayout> layout_;
    std::mutex mutex_;  // start and stop
    mutable std::mutex problemMutex_;
    std::string problem_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace

bool isKeyboardDevice(std::span<const std::uint8_t> eventTypeBits,
                      std::span<const std::uint8_t> keyBits) {
    if (!bitIsSet(eventTypeBits, EV_KEY)) {
        return false;
    }
    for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
        if (!bitIsSet(keyBits, evdevCodeOf(letter))) {
            return false;
        }
    }
    return true;
}

bool isRecordableKeyboard(std::span<const std::uint8_t> eventTypeBits,
                          std::span<const std::uint8_t> keyBits,
                          const InputDeviceIdentity& identity) {
    return isKeyboardDevice(eventTypeBits, keyBits) && !isOwnInputDevice(identity);
}

bool anyKeyDownIn(std::span<const std::uint8_t> keyStateBits) {
    return std::any_of(keyStateBits.begin(), keyStateBits.end(),
                       [](std::uint8_t byte) { return byte != 0; });
}

std::optional<CapturedKey> capturedKeyOfEvent(std::uint16_t type, std::uint16_t code,
                                              std::int32_t value, Clock::TimePoint when,
                                              KeyboardLayout* layout) {
    if (type != EV_KEY || value < 0 || value > 2) {
        return std::nullopt;
    }
    const auto virtualKey =
        layout != nullptr ? layout->virtualKeyOf(code) : virtualKeyOfEvdevCode(code);
    if (!virtualKey) {
        return std::nullopt;
    }
    // Scan codes belong to the physical key: the one a US layout gives it.
    const auto usKey = virtualKeyOfEvdevCode(code);
    return CapturedKey{*virtualKey, value != 0, when,
                       usKey ? scanCodeOf(*usKey) : std::uint16_t{0}};
}

Clock::TimePoint strikeTime(std::chrono::nanoseconds eventTime,
                            std::chrono::nanoseconds monotonicNow, Clock::TimePoint clockNow) {
    const auto age = std::max(monotonicNow - eventTime, std::chrono::nanoseconds::zero());
    return clockNow - std::chrono::duration_cast<Clock::TimePoint::duration>(age);
}

std::vector<std::unique_ptr<EvdevKeyboard>> openEvdevKeyboards(const std::string& folder,
                                                               std::string& problem) {
    std::vector<std::unique_ptr<EvdevKeyboard>> keyboards;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        problem = "cannot read " + folder + ": " + std::strerror(errno);
        return keyboards;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, "event", 5) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());

    bool anyReadable = false;
    for (const std::string& name : names) {
        bool readable = false;
        if (auto keyboard = openKeyboard(folder + "/" + name, readable)) {
            keyboards.push_back(std::move(keyboard));
        }
        anyReadable = anyReadable || readable;
    }
    if (keyboards.empty()) {
        problem = anyReadable || names.empty()
                      ? "there is no keyboard among the event devices in " + folder
                      : "the event devices in " + folder + " cannot be read by this user";
    }
    return keyboards;
}

std::unique_ptr<KeyboardCapture> makeEvdevKeyboardCapture(EvdevKeyboardOpener open,
                                                          const Clock& clock,
                                                          std::unique_ptr<KeyboardLayout> layout) {
    return std::make_unique<EvdevKeyboardCapture>(std::move(open), clock, std::move(layout));
}

}  // namespace tarvik
