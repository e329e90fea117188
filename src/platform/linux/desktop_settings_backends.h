// The Linux desktop settings. The pointer speed goes where the desktop takes
// it: GNOME's settings, KWin's input devices under KDE Plasma on Wayland, else
// the libinput properties of the mouse's own X pointer device. Only KDE keeps
// a desktop-wide number of lines a wheel step scrolls; elsewhere the wheel
// speed is not applied, and the backend says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_settings.h"

namespace tarvik {

// The standard output of a program run by its full path, never through a
// shell, when it ends with status 0.
std::optional<std::string> runProgram(std::vector<std::string> arguments);

// libinput's pointer speed (-1 slowest, 0 the default, 1 fastest) for a
// Windows pointer speed (1..20, 10 the default), and back.
double libinputSpeedOfPointerSpeed(int speed);
int pointerSpeedOfLibinputSpeed(double speed);

// One pointer device of the X server, as XInput 2 shows it.
struct XPointerDevice {
    int id = 0;
    std::string name;
    // The USB IDs (property "Device Product ID"), when the driver gives them.
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    // The device's "libinput Accel Speed", when libinput drives it.
    std::optional<double> accelSpeed;
};

// The X server's pointer devices and their libinput acceleration.
class XPointerDevices {
  public:
    virtual ~XPointerDevices() = default;
    virtual std::vector<XPointerDevice> pointers() = 0;
    virtual bool setAccelSpeed(int device, double speed) = 0;
};

// Those of the X display `displayName` (empty: the one DISPLAY names).
// Nothing, and `error` says why, without a display or XInput 2.
std::unique_ptr<XPointerDevices> makeXPointerDevices(const std::string& displayName,
                                                     std::string& error);

// Sets the pointer speed of the pointer devices with these USB IDs (the
// mouse's own, not the other pointers), through their libinput property.
std::unique_ptr<DesktopSettings> makeLibinputDesktopSettings(
    std::unique_ptr<XPointerDevices> devices, std::uint16_t vendorId, std::uint16_t productId);

// GSettings as the `gsettings` program reads and writes it.
class GSettingsAccess {
  public:
    virtual ~GSettingsAccess() = default;
    // The value as GVariant text ("0.5"); nothing when it cannot be read.
    virtual std::optional<std::string> get(const std::string& schema, const std::string& key) = 0;
    virtual bool set(const std::string& schema, const std::string& key,
                     const std::string& value) = 0;
};

// Runs `program` (a full path, normally /usr/bin/gsettings), never a shell.
std::unique_ptr<GSettingsAccess> makeGSettingsProgram(std::string program);

// GNOME's mouse speed (org.gnome.desktop.peripherals.mouse speed), for all
// mice: GNOME keeps one speed.
std::unique_ptr<DesktopSettings> makeGnomeDesktopSettings(
    std::unique_ptr<GSettingsAccess> settings);

// One input device of KWin, as its D-Bus object shows it.
struct KWinInputDevice {
    std::string sysName;  // "event5": the last part of the object's path
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    bool pointer = false;
    std::optional<double> pointerAcceleration;  // -1..1, as libinput's speed
};

// KWin's input devices (org.kde.KWin.InputDeviceManager on the session bus).
class KWinInputDevices {
  public:
    virtual ~KWinInputDevices() = default;
    // Nothing when KWin does not answer.
    virtual std::optional<std::vector<KWinInputDevice>> devices() = 0;
    virtual bool setPointerAcceleration(const std::string& sysName, double speed) = 0;
};

// Through `program` (a full path, normally /usr/bin/busctl) on the user's bus.
std::unique_ptr<KWinInputDevices> makeKWinInputDevicesProgram(std::string program);

// The values `busctl get-property` prints ("u 6392", "d 0.2", "b true",
// "as 2 \"event3\" \"event5\""); nothing for another type or a malformed line.
std::optional<std::uint32_t> busctlUnsigned(std::string_view output);
std::optional<double> busctlDouble(std::string_view output);
std::optional<bool> busctlBool(std::string_view output);
std::optional<std::vector<std::string>> busctlStrings(std::string_view output);

// Sets the pointer acceleration of KWin's pointer devices with these USB IDs
// (the mouse's own). The wheel is left to makeKdeDesktopSettings.
std::unique_ptr<DesktopSettings> makeKWinDesktopSettings(std::unique_ptr<KWinInputDevices> devices,
                                                         std::uint16_t vendorId,
                                                         std::uint16_t productId);

// KDE's settings file kdeglobals, and the notice that makes running KDE
// programs read it again.
class KdeGlobalsAccess {
  public:
    virtual ~KdeGlobalsAccess() = default;
    // The file's bytes in `bytes`, nothing there when there is no file;
    // false when it cannot be read.
    virtual bool read(std::optional<std::string>& bytes) = 0;
    // Replaces the file; with nothing, removes it.
    virtual bool write(const std::optional<std::string>& text) = 0;
    virtual bool notifyMouseChanged() = 0;
};

// The file `path`; the notice sent with `dbusSend` (normally
// /usr/bin/dbus-send) on the session bus.
std::unique_ptr<KdeGlobalsAccess> makeKdeGlobalsFile(std::string path, std::string dbusSend);

// $XDG_CONFIG_HOME/kdeglobals, by default ~/.config/kdeglobals.
std::string kdeGlobalsPath();

// The line of `key` in the `[group]` of a KDE settings file, without its
// line end; nothing when the key is absent.
std::optional<std::string> kdeSettingLine(std::string_view text, std::string_view group,
                                          std::string_view key);
// `text` with that line replaced by `line` (added to the group, and the group
// to the end, when absent), or removed when `line` is nothing. The rest of the
// text is kept byte for byte.
std::string withKdeSettingLine(std::string_view text, std::string_view group, std::string_view key,
                               const std::optional<std::string>& line);

// KDE: the pointer speed through `pointer` (KWin's devices on Wayland, the
// libinput property on X), the lines a wheel step scrolls through kdeglobals
// ([KDE] WheelScrollLines).
std::unique_ptr<DesktopSettings> makeKdeDesktopSettings(std::unique_ptr<DesktopSettings> pointer,
                                                        std::unique_ptr<KdeGlobalsAccess> globals);

// Sets nothing; both limits are `reason`.
std::unique_ptr<DesktopSettings> makeInertDesktopSettings(DesktopLimit reason);

}  // namespace tarvik
