#include "ui/main_window/setting_controls.h"

#include <algorithm>

namespace tarvik {

void setWheelStatus(DeviceSettings& settings, std::int32_t status) {
    settings.wheelStatus = std::clamp(status, 0, 1);
}

void toggleDpiLevel(DeviceSettings& settings, int level) {
    if (level < 0 || level >= kDpiLevelCount) {
        return;
    }
    if (settings.dpiEnabled[level] == 0) {
        settings.dpiEnabled[level] = 1;
        return;
    }
    settings.dpiEnabled[level] = 0;
    if (settings.dpiLevel != level) {
        return;
    }
    for (int step = 1; step < kDpiLevelCount; ++step) {
        const int next = (level + step) % kDpiLevelCount;
        if (settings.dpiEnabled[next] == 1) {
            settings.dpiLevel = next;
            return;
        }
    }
    settings.dpiEnabled[level] = 1;
}

void selectDpiLevel(DeviceSettings& settings, int level) {
    if (level >= 0 && level < kDpiLevelCount && settings.dpiEnabled[level] != 0) {
        settings.dpiLevel = level;
    }
}

void chooseDpiMark(DeviceSettings& settings, std::int32_t mark) {
    const std::int32_t offset = mark - 60;
    if (offset < 0 || offset >= 5 * kDpiLevelCount) {
        return;
    }
    settings.dpiValue[offset / 5] = static_cast<std::uint8_t>(offset % 5);
}

void toggleMacroMode(DeviceSettings& settings) {
    settings.macroMode = settings.macroMode == 0 ? 1 : 0;
}

void setPointerSpeed(DeviceSettings& settings, std::int32_t speed) {
    settings.pointerSpeed =
        static_cast<std::uint8_t>(std::clamp<std::int32_t>(speed, 0, kMaxPointerSpeed));
}

void setWheelSpeed(DeviceSettings& settings, std::int32_t speed) {
    settings.wheelSpeed =
        static_cast<std::uint8_t>(std::clamp<std::int32_t>(speed, 0, kMaxWheelSpeed));
}

void setFireTimeFromBar(DeviceSettings& settings, const SkinEntry& bar, std::int32_t px) {
    if (bar.width <= 0) {
        return;
    }
    const std::int64_t share = (std::int64_t{px} - bar.x) * kMaxFireTime / bar.width;
    settings.fireTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(share, 0, kMaxFireTime));
}

void stepFireTime(DeviceSettings& settings, int delta) {
    settings.fireTime = std::clamp(settings.fireTime + delta, 0, kMaxFireTime);
}

std::int32_t fireTimeBarWidth(std::int32_t fireTime, const SkinEntry& bar) {
    if (bar.width <= 0) {
        return 0;
    }
    const std::int64_t time = std::clamp(fireTime, 0, kMaxFireTime);
    return static_cast<std::int32_t>(time * bar.width / kMaxFireTime);
}

void setLedMode(DeviceSettings& settings, std::int32_t mode) {
    settings.ledMode = static_cast<std::uint8_t>(std::clamp<std::int32_t>(mode, 0, kMaxLedMode));
}

}  // namespace tarvik
