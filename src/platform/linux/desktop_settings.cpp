#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/linux/desktop_settings_backends.h"
#include "platform/system.h"

namespace tarvik {

namespace {

constexpr int kSlowestSpeed = 1;
constexpr int kFastestSpeed = 20;

// Windows speeds run from 1 to 20 with 10 as the desktop's default; X scales
// the motion beyond a threshold by numerator/denominator, 2/1 by default.
// Taking speed/5 puts the two defaults together (10 -> 2/1), doubles it at
// the fastest speed (20 -> 4/1) and slows the pointer at the lowest ones
// (1 -> 1/5), as Windows does. The threshold stays the user's own.
constexpr int kSpeedsPerUnit = 5;

class X11DesktopSettings final : public DesktopSettings {
  public:
    explicit X11DesktopSettings(Display* display) : display_(display) {
        XGetPointerControl(display_, &original_.numerator, &original_.denominator,
                           &originalThreshold_);
    }
    ~X11DesktopSettings() override { XCloseDisplay(display_); }
    X11DesktopSettings(const X11DesktopSettings&) = delete;
    X11DesktopSettings& operator=(const X11DesktopSettings&) = delete;

    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        int numerator = 0;
        int denominator = 0;
        int threshold = 0;
        XGetPointerControl(display_, &numerator, &denominator, &threshold);
        return pointerSpeedOfAcceleration(numerator, denominator);
    }

    bool setPointerSpeed(int speed) override {
        if (speed < kSlowestSpeed || speed > kFastestSpeed) {
            return false;  // as Windows refuses it
        }
        const PointerAcceleration acceleration = pointerAccelerationOfSpeed(speed);
        const std::lock_guard lock(mutex_);
        XChangePointerControl(display_, True, False, acceleration.numerator,
                              acceleration.denominator, 0);
        XSync(display_, False);
        return true;
    }

    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }

    std::string limitations() const override {
        return "X11 has no setting for the lines one wheel step scrolls, so the wheel speed is "
               "not applied. The pointer speed is set as the X pointer acceleration, which "
               "pointers driven by the libinput X driver ignore.";
    }

    void restoreOriginal() override {
        const std::lock_guard lock(mutex_);
        XChangePointerControl(display_, True, True, original_.numerator, original_.denominator,
                              originalThreshold_);
        XSync(display_, False);
    }

  private:
    std::mutex mutex_;
    Display* display_;
    PointerAcceleration original_;
    int originalThreshold_ = 0;
};

class InertDesktopSettings final : public DesktopSettings {
  public:
    explicit InertDesktopSettings(std::string reason) : reason_(std::move(reason)) {}
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    bool setWheelScrollLines(int) override { return false; }
    std::string limitations() const override { return reason_; }

  private:
    std::string reason_;
};

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr ||
           (type != nullptr && std::string_view(type) == "wayland");
}

}  // namespace

PointerAcceleration pointerAccelerationOfSpeed(int speed) {
    return {std::clamp(speed, kSlowestSpeed, kFastestSpeed), kSpeedsPerUnit};
}

int pointerSpeedOfAcceleration(int numerator, int denominator) {
    if (denominator <= 0 || numerator <= 0) {
        return kSlowestSpeed;
    }
    const double speed = std::round(kSpeedsPerUnit * static_cast<double>(numerator) / denominator);
    return static_cast<int>(std::clamp(speed, double{kSlowestSpeed}, double{kFastestSpeed}));
}

std::unique_ptr<DesktopSettings> makeX11DesktopSettings(const std::string& displayName,
                                                        std::string& error) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        error = "no X display";
        return nullptr;
    }
    return std::make_unique<X11DesktopSettings>(display);
}

std::unique_ptr<DesktopSettings> makeInertDesktopSettings(std::string reason) {
    return std::make_unique<InertDesktopSettings>(std::move(reason));
}

std::unique_ptr<DesktopSettings> makeSystemDesktopSettings() {
    // Under Wayland the X server only serves X programs; the pointer belongs
    // to the compositor and its own settings.
    if (isWaylandSession()) {
        return makeInertDesktopSettings(
            "In a Wayland session the pointer speed and the wheel scroll lines are set in the "
            "desktop's own mouse settings; this program leaves them as they are.");
    }
    std::string error;
    if (auto settings = makeX11DesktopSettings({}, error)) {
        return settings;
    }
    return makeInertDesktopSettings(
        "Without an X display the pointer speed and the wheel scroll lines are left as they are.");
}

}  // namespace tarvik
