// The Linux desktop settings: X11's pointer control, or nothing at all.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop_settings.h"

namespace tarvik {

// The X pointer acceleration that stands for a Windows pointer speed
// (1..20), and back.
struct PointerAcceleration {
    int numerator = 2;
    int denominator = 1;
};
PointerAcceleration pointerAccelerationOfSpeed(int speed);
int pointerSpeedOfAcceleration(int numerator, int denominator);

// The pointer speed of the X display `displayName` (empty: the one DISPLAY
// names). Nothing, and `error` says why, without a display.
std::unique_ptr<DesktopSettings> makeX11DesktopSettings(const std::string& displayName,
                                                        std::string& error);

// Sets nothing; limitations() is `reason`.
std::unique_ptr<DesktopSettings> makeInertDesktopSettings(std::string reason);

}  // namespace tarvik
