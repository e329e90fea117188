#include "core/device_settings.h"

#include <algorithm>

#include "core/button_function.h"

namespace tarvik {

void DeviceSettings::restoreDefaults() {
    DeviceSettings defaults;
    defaults.macroMode = macroMode;
    *this = defaults;
}

int nearestEnabledLevel(const std::array<std::uint8_t, kDpiLevelCount>& enabled, int level) {
    // The nearest level below is tried first: the levels rise in DPI, so a
    // disabled current level gives way to a slower pointer rather than a
    // faster one, the safer surprise.
    for (int distance = 0; distance < kDpiLevelCount; ++distance) {
        for (const int candidate : {level - distance, level + distance}) {
            if (candidate >= 0 && candidate < kDpiLevelCount && enabled[candidate] != 0) {
                return candidate;
            }
        }
    }
    return level;
}

DeviceSettings clampToValidRanges(DeviceSettings s) {
    for (std::int32_t& code : s.buttonFunction) {
        if (!isKnownButtonFunction(code)) {
            code = static_cast<std::int32_t>(ButtonFunction::None);
        }
    }
    s.wheelStatus = std::clamp(s.wheelStatus, 0, 1);
    s.macroMode = std::clamp(s.macroMode, 0, 1);
    s.dpiLevel = std::clamp(s.dpiLevel, 0, kDpiLevelCount - 1);
    for (int n = 0; n < kDpiLevelCount; ++n) {
        s.dpiValue[n] = std::min(s.dpiValue[n], kMaxDpiValue);
        s.dpiEnabled[n] = s.dpiEnabled[n] != 0 ? 1 : 0;
    }
    if (std::none_of(s.dpiEnabled.begin(), s.dpiEnabled.end(), [](auto e) { return e != 0; })) {
        s.dpiEnabled[s.dpiLevel] = 1;
    }
    s.dpiLevel = nearestEnabledLevel(s.dpiEnabled, s.dpiLevel);
    s.ledMode = std::min(s.ledMode, kMaxLedMode);
    s.pointerSpeed = std::min(s.pointerSpeed, kMaxPointerSpeed);
    s.wheelSpeed = std::min(s.wheelSpeed, kMaxWheelSpeed);
    s.fireTime = std::clamp(s.fireTime, 0, kMaxFireTime);
    return s;
}

void DeviceState::load(const DeviceSettings& loaded) {
    settings = loaded;
    activeDpiValue = loaded.dpiValue;
}

}  // namespace tarvik
