#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
        return runProgram({program_, "get", schema, key});
    }

    bool set(const std::string& schema, const std::string& key, const std::string& value) override {
        return runProgram({program_, "set", schema, key, value}).has_value();
    }

  private:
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

// --- KWin's input devices, through busctl --------------------------------------

constexpr const char* kBusctlProgram = "/usr/bin/busctl";
constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kKWinDevicesPath = "/org/kde/KWin/InputDevice";
constexpr const char* kKWinManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* kKWinDeviceInterface = "org.kde.KWin.InputDevice";

// What follows "<type> " in busctl's line, without the line end.
std::optional<std::string_view> busctlValue(std::string_view output, std::string_view type) {
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.remove_suffix(1);
    }
    if (output.size() <= type.size() || output.substr(0, type.size()) != type ||
        output[type.size()] != ' ') {
        return std::nullopt;
    }
    return output.substr(type.size() + 1);
}

// An object path element: busctl's names are put into a path, so nothing else.
bool isPathElement(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

class KWinInputDevicesProgram final : public KWinInputDevices {
  public:
    explicit KWinInputDevicesProgram(std::string program) : program_(std::move(program)) {}

    std::optional<std::vector<KWinInputDevice>> devices() override {
        const auto names = get(kKWinDevicesPath, kKWinManagerInterface, "devicesSysNames");
        const auto sysNames = names ? busctlStrings(*names) : std::nullopt;
        if (!sysNames) {
            return std::nullopt;
        }
        std::vector<KWinInputDevice> found;
        for (const std::string& sysName : *sysNames) {
            if (!isPathElement(sysName)) {
                continue;
            }
            const std::string path = devicePath(sysName);
            const auto property = [&](const char* name) {
                return get(path, kKWinDeviceInterface, name).value_or(std::string());
            };
            const auto vendor = busctlUnsigned(property("vendor"));
            const auto product = busctlUnsigned(property("product"));
            const auto pointer = busctlBool(property("pointer"));
            if (!vendor || !product || !pointer) {
                continue;  // gone meanwhile
            }
            KWinInputDevice device;
            device.sysName = sysName;
            device.vendor = *vendor;
            device.product = *product;
            device.pointer = *pointer;
            if (device.pointer) {
                device.pointerAcceleration = busctlDouble(property("pointerAcceleration"));
            }
            found.push_back(std::move(device));
        }
        return found;
    }

    bool setPointerAcceleration(const std::string& sysName, double speed) override {
        if (!isPathElement(sysName)) {
            return false;
        }
        return runProgram({program_, "--user", "set-property", kKWinService, devicePath(sysName),
                           kKWinDeviceInterface, "pointerAcceleration", "d", formatDouble(speed)})
            .has_value();
    }

  private:
    static std::string devicePath(const std::string& sysName) {
        return std::string(kKWinDevicesPath) + "/" + sysName;
    }

    std::optional<std::string> get(const std::string& path, const char* interface,
                                   const char* property) {
        return runProgram(
            {program_, "--user", "get-property", kKWinService, path, interface, property});
    }

    std::string program_;
};

class KWinDesktopSettings final : public DesktopSettings {
  public:
    KWinDesktopSettings(std::unique_ptr<KWinInputDevices> devices, std::uint16_t vendorId,
                        std::uint16_t productId)
        : devices_(std::move(devices)), vendorId_(vendorId), productId_(productId) {}

    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        const auto mouse = mouseDevices();
        if (!mouse || mouse->empty()) {
            return std::nullopt;
        }
        return pointerSpeedOfLibinputSpeed(*mouse->front().pointerAcceleration);
    }

    bool setPointerSpeed(int speed) override {
        if (speed < kSlowestSpeed || speed > kFastestSpeed) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        bool set = false;
        for (const KWinInputDevice& device : mouseDevices().value_or(NoDevices())) {
            original_.try_emplace(device.sysName, *device.pointerAcceleration);
            set = devices_->setPointerAcceleration(device.sysName,
                                                   libinputSpeedOfPointerSpeed(speed)) ||
                  set;
        }
        return set;
    }

    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }

    DesktopLimit pointerSpeedLimit() const override {
        const std::lock_guard lock(mutex_);
        const auto mouse = mouseDevices();
        if (!mouse) {
            return DesktopLimit::Wayland;  // KWin does not answer
        }
        return mouse->empty() ? DesktopLimit::MouseNotLibinput : DesktopLimit::NoLimit;
    }
    DesktopLimit wheelScrollLinesLimit() const override { return DesktopLimit::NoWheelSetting; }

    void restoreOriginal() override {
        const std::lock_guard lock(mutex_);
        // Only devices that are still the mouse's: KWin reuses a freed name.
        for (const KWinInputDevice& device : mouseDevices().value_or(NoDevices())) {
            if (const auto original = original_.find(device.sysName); original != original_.end()) {
                devices_->setPointerAcceleration(device.sysName, original->second);
            }
        }
        original_.clear();
    }

  private:
    using NoDevices = std::vector<KWinInputDevice>;

    std::optional<std::vector<KWinInputDevice>> mouseDevices() const {
        auto all = devices_->devices();
        if (!all) {
            return std::nullopt;
        }
        std::vector<KWinInputDevice> mouse;
        for (KWinInputDevice& device : *all) {
            if (device.pointer && device.vendor == vendorId_ && device.product == productId_ &&
                device.pointerAcceleration) {
                mouse.push_back(std::move(device));
            }
        }
        return mouse;
    }

    mutable std::mutex mutex_;
    std::unique_ptr<KWinInputDevices> devices_;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::map<std::string, double> original_;  // by device, before the first change
};

// --- KDE's kdeglobals --------------------------------------------------------

constexpr const char* kDbusSendProgram = "/usr/bin/dbus-send";
constexpr std::string_view kKdeGroup = "KDE";
constexpr std::string_view kWheelScrollLinesKey = "WheelScrollLines";
// What KDE scrolls when kdeglobals does not say.
constexpr int kKdeDefaultWheelScrollLines = 3;

class KdeGlobalsFile final : public KdeGlobalsAccess {
  public:
    KdeGlobalsFile(std::string path, std::string dbusSend)
        : path_(std::move(path)), dbusSend_(std::move(dbusSend)) {}

    bool read(std::optional<std::string>& bytes) override {
        bytes.reset();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return errno == ENOENT;
        }
        std::string text;
        char buffer[4096];
        bool ok = true;
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                ok = false;
                break;
            }
        }
        ::close(fd);
        if (ok) {
            bytes = std::move(text);
        }
        return ok;
    }

    bool write(const std::optional<std::string>& bytes) override {
        // Through a link, as KDE's own writes go, to the file it names.
        std::error_code error;
        std::filesystem::path target = path_;
        if (std::filesystem::is_symlink(target, error)) {
            target = std::filesystem::canonical(target, error);
            if (error) {
                return false;
            }
        }
        if (!bytes) {
            return ::unlink(target.c_str()) == 0 || errno == ENOENT;
        }
        std::filesystem::create_directories(target.parent_path(), error);
        // A whole new file renamed over the old one: KDE programs reading it
        // meanwhile never see half of it.
        std::string temporary = target.string() + ".XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0) {
            ::fchmod(fd, old.st_mode & 07777);
        }
        bool ok = true;
        for (std::size_t done = 0; ok && done < bytes->size();) {
            const ssize_t wrote = ::write(fd, bytes->data() + done, bytes->size() - done);
            if (wrote > 0) {
                done += static_cast<std::size_t>(wrote);
            } else if (wrote < 0 && errno != EINTR) {
                ok = false;
            }
        }
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    }

    // KGlobalSettings' change notice: SettingsChanged (3), of the mouse (0).
    bool notifyMouseChanged() override {
        return runProgram({dbusSend_, "--session", "--type=signal", "/KGlobalSettings",
                           "org.kde.KGlobalSettings.notifyChange", "int32:3", "int32:0"})
            .has_value();
    }

  private:
    std::string path_;
    std::string dbusSend_;
};

class KdeDesktopSettings final : public DesktopSettings {
  public:
    KdeDesktopSettings(std::unique_ptr<DesktopSettings> pointer,
                       std::unique_ptr<KdeGlobalsAccess> globals)
        : pointer_(std::move(pointer)), globals_(std::move(globals)) {}

    std::optional<int> pointerSpeed() override { return pointer_->pointerSpeed(); }
    bool setPointerSpeed(int speed) override { return pointer_->setPointerSpeed(speed); }
    DesktopLimit pointerSpeedLimit() const override { return pointer_->pointerSpeedLimit(); }

    std::optional<int> wheelScrollLines() override {
        const std::lock_guard lock(mutex_);
        std::optional<std::string> bytes;
        if (!globals_->read(bytes)) {
            wheelLimit_ = DesktopLimit::SettingsRefused;
            return std::nullopt;
        }
        wheelLimit_ = DesktopLimit::NoLimit;
        const auto line =
            kdeSettingLine(bytes.value_or(std::string()), kKdeGroup, kWheelScrollLinesKey);
        if (!line) {
            return kKdeDefaultWheelScrollLines;
        }
        std::string_view value = std::string_view(*line).substr(line->find('=') + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
            value.remove_suffix(1);
        }
        int lines = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), lines);
        // KDE reads a value it cannot parse as its default.
        if (error != std::errc() || end != value.data() + value.size()) {
            return kKdeDefaultWheelScrollLines;
        }
        return lines;
    }

    bool setWheelScrollLines(int lines) override {
        if (lines < 0) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        std::optional<std::string> bytes;
        if (!globals_->read(bytes)) {
            wheelLimit_ = DesktopLimit::SettingsRefused;
            return false;
        }
        std::string next =
            withKdeSettingLine(bytes.value_or(std::string()), kKdeGroup, kWheelScrollLinesKey,
                               std::string(kWheelScrollLinesKey) + "=" + std::to_string(lines));
        if (next != bytes && !globals_->write(next)) {
            wheelLimit_ = DesktopLimit::SettingsRefused;
            return false;
        }
        if (!changed_) {
            changed_ = true;
            original_ = std::move(bytes);
        }
        written_ = next;
        wheelLimit_ = DesktopLimit::NoLimit;
        globals_->notifyMouseChanged();
        return true;
    }

    DesktopLimit wheelScrollLinesLimit() const override {
        const std::lock_guard lock(mutex_);
        return wheelLimit_;
    }

    void restoreOriginal() override {
        pointer_->restoreOriginal();
        const std::lock_guard lock(mutex_);
        if (!changed_) {
            return;
        }
        changed_ = false;
        std::optional<std::string> bytes;
        if (!globals_->read(bytes)) {
            return;
        }
        if (bytes == written_) {
            // Nobody wrote the file since: it becomes exactly what it was.
            if (original_ != bytes) {
                globals_->write(original_);
            }
        } else {
            // Other settings changed meanwhile stay; only the wheel goes back.
            const auto line =
                kdeSettingLine(original_.value_or(std::string()), kKdeGroup, kWheelScrollLinesKey);
            globals_->write(withKdeSettingLine(bytes.value_or(std::string()), kKdeGroup,
                                               kWheelScrollLinesKey, line));
        }
        globals_->notifyMouseChanged();
    }

  private:
    std::unique_ptr<DesktopSettings> pointer_;
    std::unique_ptr<KdeGlobalsAccess> globals_;
    mutable std::mutex mutex_;
    bool changed_ = false;
    std::optional<std::string> original_;  // the file's bytes before the first change
    std::string written_;                  // as last written
    DesktopLimit wheelLimit_ = DesktopLimit::NoLimit;
};

// One line of a KDE settings file, without its line end.
struct KdeLine {
    std::size_t begin = 0;
    std::size_t end = 0;   // of the text, before "\n"
    std::size_t next = 0;  // of the following line
};

std::vector<KdeLine> kdeLines(std::string_view text) {
    std::vector<KdeLine> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        lines.push_back({begin, end, newline == std::string_view::npos ? end : newline + 1});
        begin = lines.back().next;
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The group a header line opens ("[KDE]" -> "KDE"); nothing for another line.
std::optional<std::string_view> kdeGroupOf(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
        return std::nullopt;
    }
    return line.substr(1, line.size() - 2);
}

bool isKdeKeyLine(std::string_view line, std::string_view key) {
    line = trimmed(line);
    if (line.substr(0, key.size()) != key) {
        return false;
    }
    line.remove_prefix(key.size());
    return !trimmed(line).empty() && trimmed(line).front() == '=';
}

// Where the key's line is, and where its group's header ends.
struct KdeKeyPlace {
    std::optional<KdeLine> key;
    std::optional<KdeLine> group;
};

KdeKeyPlace findKdeKey(std::string_view text, std::string_view group, std::string_view key) {
    KdeKeyPlace place;
    bool inGroup = false;
    for (const KdeLine& line : kdeLines(text)) {
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = kdeGroupOf(content)) {
            inGroup = *name == group;
            if (inGroup && !place.group) {
                place.group = line;
            }
        } else if (inGroup && isKdeKeyLine(content, key)) {
            place.key = line;
            return place;
        }
    }
    return place;
}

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

std::optional<std::string> runProgram(std::vector<std::string> arguments) {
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

std::optional<std::uint32_t> busctlUnsigned(std::string_view output) {
    const auto value = busctlValue(output, "u");
    std::uint32_t number = 0;
    if (!value) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    if (error != std::errc() || end != value->data() + value->size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> busctlDouble(std::string_view output) {
    const auto value = busctlValue(output, "d");
    return value ? parseDouble(*value) : std::nullopt;
}

std::optional<bool> busctlBool(std::string_view output) {
    const auto value = busctlValue(output, "b");
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> busctlStrings(std::string_view output) {
    auto value = busctlValue(output, "as");
    if (!value) {
        return std::nullopt;
    }
    std::string_view rest = *value;
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    if (error != std::errc()) {
        return std::nullopt;
    }
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    std::vector<std::string> strings;
    while (!rest.empty()) {
        // Each string: a space, then in quotes, with busctl's C escapes.
        if (rest.size() < 3 || rest[0] != ' ' || rest[1] != '"') {
            return std::nullopt;
        }
        rest.remove_prefix(2);
        std::string text;
        for (;;) {
            if (rest.empty()) {
                return std::nullopt;
            }
            const char c = rest.front();
            rest.remove_prefix(1);
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                if (rest.empty()) {
                    return std::nullopt;
                }
                text.push_back(rest.front());
                rest.remove_prefix(1);
            } else {
                text.push_back(c);
            }
        }
        strings.push_back(std::move(text));
    }
    if (strings.size() != count) {
        return std::nullopt;
    }
    return strings;
}

std::unique_ptr<KWinInputDevices> makeKWinInputDevicesProgram(std::string program) {
    return std::make_unique<KWinInputDevicesProgram>(std::move(program));
}

std::unique_ptr<DesktopSettings> makeKWinDesktopSettings(std::unique_ptr<KWinInputDevices> devices,
                                                         std::uint16_t vendorId,
                                                         std::uint16_t productId) {
    return std::make_unique<KWinDesktopSettings>(std::move(devices), vendorId, productId);
}

std::unique_ptr<KdeGlobalsAccess> makeKdeGlobalsFile(std::string path, std::string dbusSend) {
    return std::make_unique<KdeGlobalsFile>(std::move(path), std::move(dbusSend));
}

std::string kdeGlobalsPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/kdeglobals";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/kdeglobals";
}

std::optional<std::string> kdeSettingLine(std::string_view text, std::string_view group,
                                          std::string_view key) {
    const KdeKeyPlace place = findKdeKey(text, group, key);
    if (!place.key) {
        return std::nullopt;
    }
    return std::string(text.substr(place.key->begin, place.key->end - place.key->begin));
}

std::string withKdeSettingLine(std::string_view text, std::string_view group, std::string_view key,
                               const std::optional<std::string>& line) {
    const KdeKeyPlace place = findKdeKey(text, group, key);
    std::string result(text);
    if (place.key) {
        if (line) {
            result.replace(place.key->begin, place.key->end - place.key->begin, *line);
        } else {
            result.erase(place.key->begin, place.key->next - place.key->begin);
        }
        return result;
    }
    if (!line) {
        return result;
    }
    if (place.group) {
        const std::size_t at = place.group->next;
        // A header on the file's last line, without a line end.
        const std::string prefix = at == place.group->end ? "\n" : "";
        result.insert(at, prefix + *line + "\n");
        return result;
    }
    if (!result.empty() && result.back() != '\n') {
        result += '\n';
    }
    if (!result.empty()) {
        result += '\n';
    }
    result += "[" + std::string(group) + "]\n" + *line + "\n";
    return result;
}

std::unique_ptr<DesktopSettings> makeKdeDesktopSettings(std::unique_ptr<DesktopSettings> pointer,
                                                        std::unique_ptr<KdeGlobalsAccess> globals) {
    return std::make_unique<KdeDesktopSettings>(std::move(pointer), std::move(globals));
}

std::unique_ptr<DesktopSettings> makeInertDesktopSettings(DesktopLimit reason) {
    return std::make_unique<InertDesktopSettings>(reason);
}

namespace {

// The mouse's own pointer devices on X, through their libinput property.
std::unique_ptr<DesktopSettings> makeXDesktopSettings() {
    std::string error;
    if (auto devices = makeXPointerDevices({}, error)) {
        return makeLibinputDesktopSettings(std::move(devices), kMouseVendorId, kMouseProductId);
    }
    return makeInertDesktopSettings(DesktopLimit::NoDisplay);
}

}  // namespace

std::unique_ptr<DesktopSettings> makeSystemDesktopSettings() {
    // GNOME applies its one mouse speed itself, under Wayland and X alike.
    if (isDesktop("GNOME") && ::access(kGSettingsProgram, X_OK) == 0) {
        return makeGnomeDesktopSettings(makeGSettingsProgram(kGSettingsProgram));
    }
    // KDE Plasma: KWin owns the pointer under Wayland, libinput's X driver
    // under X; the wheel's lines are KDE's own setting either way.
    if (isDesktop("KDE")) {
        std::unique_ptr<DesktopSettings> pointer;
        if (!isWaylandSession()) {
            pointer = makeXDesktopSettings();
        } else if (::access(kBusctlProgram, X_OK) == 0) {
            pointer = makeKWinDesktopSettings(makeKWinInputDevicesProgram(kBusctlProgram),
                                              kMouseVendorId, kMouseProductId);
        } else {
            pointer = makeInertDesktopSettings(DesktopLimit::Wayland);
        }
        return makeKdeDesktopSettings(std::move(pointer),
                                      makeKdeGlobalsFile(kdeGlobalsPath(), kDbusSendProgram));
    }
    // Under Wayland the X server only serves X programs; the pointer belongs
    // to the compositor.
    if (isWaylandSession()) {
        return makeInertDesktopSettings(DesktopLimit::Wayland);
    }
    return makeXDesktopSettings();
}

}  // namespace tarvik
