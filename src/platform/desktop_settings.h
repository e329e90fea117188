// The two desktop-wide settings a configuration applies.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvik {

// Why a desktop setting cannot be applied here; the window and `tarvikctl
// status` say it to the user in words of their own.
enum class DesktopLimit : std::uint8_t {
    NoLimit,
    // A Wayland desktop whose settings this program does not know.
    Wayland,
    NoDisplay,
    // No pointer device of the mouse is driven by libinput, on X or in KWin
    // (the mouse is not plugged in, or another X driver drives it).
    MouseNotLibinput,
    // The desktop has no setting for the lines one wheel step scrolls.
    NoWheelSetting,
    // The desktop's settings could not be read or changed.
    SettingsRefused,
};
inline constexpr DesktopLimit kLastDesktopLimit = DesktopLimit::SettingsRefused;

// The limits of both settings, as a send step last found them.
struct DesktopLimits {
    DesktopLimit pointerSpeed = DesktopLimit::NoLimit;
    DesktopLimit wheelScrollLines = DesktopLimit::NoLimit;
    bool operator==(const DesktopLimits&) const = default;
};

class DesktopSettings {
  public:
    virtual ~DesktopSettings() = default;
    // Pointer speed on the Windows scale 1..20 (10 is the desktop's default).
    // Nothing when the desktop does not let the program read it.
    virtual std::optional<int> pointerSpeed() = 0;
    virtual bool setPointerSpeed(int speed) = 0;
    virtual std::optional<int> wheelScrollLines() = 0;
    virtual bool setWheelScrollLines(int lines) = 0;
    // Why each setting cannot be applied, as last found; NoLimit when it can.
    virtual DesktopLimit pointerSpeedLimit() const { return DesktopLimit::NoLimit; }
    virtual DesktopLimit wheelScrollLinesLimit() const { return DesktopLimit::NoLimit; }
    // Puts back the values the desktop had before this object changed them;
    // for the close sequence. Does nothing where nothing can be set.
    virtual void restoreOriginal() {}
};

}  // namespace tarvik
