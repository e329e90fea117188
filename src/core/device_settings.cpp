#include "core/device_settings.h"

#include <algorithm>

#include "core/button_function.h"

namespace tarvik {

void DeviceSettings::restoreDefaults() {
    DeviceSettings defaults;
    defaults.macroMode = macroMode;
    *this = defaults;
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
