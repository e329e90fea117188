// The Linux desktop settings. The pointer speed goes where the desktop takes
// it: GNOME's settings, else the libinput properties of the mouse's own X
// pointer device. Linux has no desktop-wide number of lines a wheel step
// scrolls, so the wheel speed is never applied; each backend says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_settings.h"

namespace tarvik {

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

// Sets nothing; both limits are `reason`.
std::unique_ptr<DesktopSettings> makeInertDesktopSettings(DesktopLimit reason);

}  // namespace tarvik
