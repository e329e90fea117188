#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/mouse_identity.h"
#include "platform/linux/desktop_settings_backends.h"
#include "platform/system.h"

extern char** environ;

namespace tarvik {

namespace {

constexpr int kSlowestSpeed = 1;
constexpr int kDefaultSpeed = 10;
constexpr int kFastestSpeed = 20;

constexpr const char* kGSettingsProgram = "/usr/bin/gsettings";
constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";
constexpr const char* kGnomeSpeedKey = "speed";

constexpr const char* kAccelSpeedProperty = "libinput Accel Speed";
constexpr const char* kProductIdProperty = "Device Product ID";

std::optional<double> parseDouble(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string formatDouble(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// --- X pointer devices through XInput 2 ------------------------------------

class X11PointerDevices final : public XPointerDevices {
  public:
    explicit X11PointerDevices(Display* display)
        : display_(display),
          accelSpeed_(XInternAtom(display, kAccelSpeedProperty, True)),
          productId_(XInternAtom(display, kProductIdProperty, True)),
          float_(XInternAtom(display, "FLOAT", False)) {}
    ~X11PointerDevices() override { XCloseDisplay(display_); }
    X11PointerDevices(const X11PointerDevices&) = delete;
    X11PointerDevices& operator=(const X11PointerDevices&) = delete;

    std::vector<XPointerDevice> pointers() override {
        std::vector<XPointerDevice> found;
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (info[i].use != XISlavePointer) {
                continue;
            }
            XPointerDevice device;
            device.id = info[i].deviceid;
            device.name = info[i].name;
            if (const auto ids = integers(device.id, productId_, 2); ids.size() == 2) {
                device.vendorId = static_cast<std::uint16_t>(ids[0]);
                device.productId = static_cast<std::uint16_t>(ids[1]);
            }
            device.accelSpeed = accelSpeed(device.id);
            found.push_back(std::move(device));
        }
        XIFreeDeviceInfo(info);
        return found;
    }

    bool setAccelSpeed(int device, double speed) override {
        if (accelSpeed_ == 0 || !accelSpeed(device)) {
            return false;
        }
        // A FLOAT property holds 32-bit floats, handed over as longs.
        float value = static_cast<float>(speed);
        long data = 0;
        static_assert(sizeof value <= sizeof data);
        std::copy_n(reinterpret_cast<const unsigned char*>(&value), sizeof value,
                    reinterpret_cast<unsigned char*>(&data));
        XIChangeProperty(display_, device, accelSpeed_, float_, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&data), 1);
        XSync(display_, False);
        return accelSpeed(device).has_value();
    }

  private:
    std::vector<long> integers(int device, Atom property, long count) {
        std::vector<long> values;
        if (property == 0) {
            return values;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XIGetProperty(display_, device, property, 0, count, False, XA_INTEGER, &type, &format,
                          &items, &after, &data) == Success &&
            type == XA_INTEGER && format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + items);
        }
        XFree(data);
        return values;
    }

    std::optional<double> accelSpeed(int device) {
        if (accelSpeed_ == 0) {
            return std::nullopt;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::optional<double> speed;
        if (XIGetProperty(display_, device, accelSpeed_, 0, 1, False, float_, &type, &format,
                          &items, &after, &data) == Success &&
            type == float_ && format == 32 && items == 1) {
            float value = 0;
            std::copy_n(data, sizeof value, reinterpret_cast<unsigned char*>(&value));
            speed = value;
        }
        XFree(data);
        return speed;
    }

    Display* display_;
    Atom accelSpeed_;
    Atom productId_;
    Atom float_;
};

// --- The mouse's own pointer device, through libinput's property ------------

class LibinputDesktopSettings final : public DesktopSettings {
  public:
    LibinputDesktopSettings(std::unique_ptr<XPointerDevices> devices, std::uint16_t vendorId,
                            std::uint16_t productId)
        : devices_(std::move(devices)), vendorId_(vendorId), productId_(productId) {}

    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        const std::vector<XPointerDevice> mouse = mouseDevices();
        if (mouse.empty()) {
            return std::nullopt;
        }
        return pointerSpeedOfLibinputSpeed(*mouse.front().accelSpeed);
    }

    bool setPointerSpeed(int speed) override {
        if (speed < kSlowestSpeed || speed > kFastestSpeed) {
            return false;  // as Windows refuses it
        }
        const std::lock_guard lock(mutex_);
        bool set = false;
        // The mouse may show as more than one pointer device (one per
        // interface): all of them move the same pointer.
        for (const XPointerDevice& device : mouseDevices()) {
            original_.try_emplace(device.id, *device.accelSpeed);
            set = devices_->setAccelSpeed(device.id, libinputSpeedOfPointerSpeed(speed)) || set;
        }
        return set;
    }

    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }

    DesktopLimit pointerSpeedLimit() const override {
        const std::lock_guard lock(mutex_);
        return mouseDevices().empty() ? DesktopLimit::MouseNotLibinput : DesktopLimit::NoLimit;
    }
    DesktopLimit wheelScrollLinesLimit() const override { return DesktopLimit::NoWheelSetting; }

    void restoreOriginal() override {
        const std::lock_guard lock(mutex_);
        // Only devices that are still the mouse's: a number freed by an
        // unplugged mouse may belong to another pointer now.
        for (const XPointerDevice& device : mouseDevices()) {
            if (const auto original = original_.find(device.id); original != original_.end()) {
                devices_->setAccelSpeed(device.id, original->second);
            }
        }
        original_.clear();
    }

  private:
    std::vector<XPointerDevice> mouseDevices() const {
        std::vector<XPointerDevice> mouse;
        for (XPointerDevice& device : devices_->pointers()) {
            if (device.vendorId == vendorId_ && device.productId == productId_ &&
                device.accelSpeed) {
                mouse.push_back(std::move(device));
            }
        }
        return mouse;
    }

    mutable std::mutex mutex_;
    std::unique_ptr<XPointerDevices> devices_;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::map<int, double> original_;  // by device, before the first change
};

// --- GNOME's settings ----------------------------------------------------------

class GSettingsProgram final : public GSettingsAccess {
  public:
    explicit GSettingsProgram(std::string program) : program_(std::move(program)) {}

    std::optional<std::string> get(const std::string& schema, const std::string& key) override {
        return run({program_, "get", schema, key});
    }

    bool set(const std::string& schema, const std::string& key, const std::string& value) override {
        return run({program_, "set", schema, key, value}).has_value();
    }

  private:
    // The program's standard output when it ends with status 0.
    static std::optional<std::string> run(std::vector<std::string> arguments) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string output;
        if (spawned == 0) {
            char buffer[256];
            for (;;) {
                const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
                if (got > 0) {
                    output.append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    break;
                }
            }
        }
        ::close(ends[0]);
        if (spawned != 0) {
            return std::nullopt;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return std::nullopt;
        }
        return output;
    }

    std::string program_;
};

class GnomeDesktopSettings final : public DesktopSettings {
  public:
    explicit GnomeDesktopSettings(std::unique_ptr<GSettingsAccess> settings)
        : settings_(std::move(settings)) {}

    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        const auto text = settings_->get(kGnomeMouseSchema, kGnomeSpeedKey);
        const auto speed = text ? parseDouble(*text) : std::nullopt;
        limit_ = speed ? DesktopLimit::NoLimit : DesktopLimit::SettingsRefused;
        if (!speed) {
            return std::nullopt;
        }
        return pointerSpeedOfLibinputSpeed(*speed);
    }

    bool setPointerSpeed(int speed) override {
        if (speed < kSlowestSpeed || speed > kFastestSpeed) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        if (!original_) {
            original_ = settings_->get(kGnomeMouseSchema, kGnomeSpeedKey);
        }
        const bool set = settings_->set(kGnomeMouseSchema, kGnomeSpeedKey,
                                        formatDouble(libinputSpeedOfPointerSpeed(speed)));
        limit_ = set ? DesktopLimit::NoLimit : DesktopLimit::SettingsRefused;
        return set;
    }

    // GNOME keeps no number of lines per wheel step.
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }

    DesktopLimit pointerSpeedLimit() const override {
        const std::lock_guard lock(mutex_);
        return limit_;
    }
    DesktopLimit wheelScrollLinesLimit() const override { return DesktopLimit::NoWheelSetting; }

    void restoreOriginal() override {
        const std::lock_guard lock(mutex_);
        if (original_) {
            settings_->set(kGnomeMouseSchema, kGnomeSpeedKey, *original_);
            original_.reset();
        }
    }

  private:
    mutable std::mutex mutex_;
    std::unique_ptr<GSettingsAccess> settings_;
    std::optional<std::string> original_;  // as GSettings wrote it, before the first change
    DesktopLimit limit_ = DesktopLimit::NoLimit;
};

class InertDesktopSettings final : public DesktopSettings {
  public:
    explicit InertDesktopSettings(DesktopLimit reason) : reason_(reason) {}
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
    DesktopLimit pointerSpeedLimit() const override { return reason_; }
    DesktopLimit wheelScrollLinesLimit() const override { return reason_; }

  private:
    DesktopLimit reason_;
};

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr ||
           (type != nullptr && std::string_view(type) == "wayland");
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool isDesktop(std::string_view name) {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view list = current != nullptr ? current : "";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        if (list.substr(0, colon) == name) {
            return true;
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return false;
}

}  // namespace

double libinputSpeedOfPointerSpeed(int speed) {
    const int windows = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
    return static_cast<double>(windows - kDefaultSpeed) / kDefaultSpeed;
}

int pointerSpeedOfLibinputSpeed(double speed) {
    const double windows = std::round(kDefaultSpeed + speed * kDefaultSpeed);
    return static_cast<int>(std::clamp(windows, double{kSlowestSpeed}, double{kFastestSpeed}));
}

std::unique_ptr<XPointerDevices> makeXPointerDevices(const std::string& displayName,
                                                     std::string& error) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        error = "no X display";
        return nullptr;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        error = "the X display has no XInput 2 extension";
        return nullptr;
    }
    return std::make_unique<X11PointerDevices>(display);
}

std::unique_ptr<DesktopSettings> makeLibinputDesktopSettings(
    std::unique_ptr<XPointerDevices> devices, std::uint16_t vendorId, std::uint16_t productId) {
    return std::make_unique<LibinputDesktopSettings>(std::move(devices), vendorId, productId);
}

std::unique_ptr<GSettingsAccess> makeGSettingsProgram(std::string program) {
    return std::make_unique<GSettingsProgram>(std::move(program));
}

std::unique_ptr<DesktopSettings> makeGnomeDesktopSettings(
    std::unique_ptr<GSettingsAccess> settings) {
    return std::make_unique<GnomeDesktopSettings>(std::move(settings));
}

std::unique_ptr<DesktopSettings> makeInertDesktopSettings(DesktopLimit reason) {
    return std::make_unique<InertDesktopSettings>(reason);
}

std::unique_ptr<DesktopSettings> makeSystemDesktopSettings() {
    // GNOME applies its one mouse speed itself, under Wayland and X alike.
    if (isDesktop("GNOME") && ::access(kGSettingsProgram, X_OK) == 0) {
        return makeGnomeDesktopSettings(makeGSettingsProgram(kGSettingsProgram));
    }
    // Under Wayland the X server only serves X programs; the pointer belongs
    // to the compositor.
    if (isWaylandSession()) {
        return makeInertDesktopSettings(DesktopLimit::Wayland);
    }
    std::string error;
    if (auto devices = makeXPointerDevices({}, error)) {
        return makeLibinputDesktopSettings(std::move(devices), kMouseVendorId, kMouseProductId);
    }
    return makeInertDesktopSettings(DesktopLimit::NoDisplay);
}

}  // namespace tarvik
