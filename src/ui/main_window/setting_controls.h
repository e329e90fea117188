// What a press on one of the drawn setting controls changes in the record in
// memory: the DPI levels, the wheel state, the speeds, the fire time, the
// macro mode and the LED mode. The caller holds the configuration lock.
#pragma once

#include <cstdint>

#include "core/device_settings.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

// Main page.
void setWheelStatus(DeviceSettings& settings, std::int32_t status);
// Enables a disabled level, or disables an enabled one. Disabling the current
// level makes the next enabled level (n + 1, n + 2, n + 3, round after 3)
// current; when there is none the level stays enabled and current, so the
// last enabled level cannot be disabled.
void toggleDpiLevel(DeviceSettings& settings, int level);
// Makes an enabled level current; a disabled one changes nothing.
void selectDpiLevel(DeviceSettings& settings, int level);
// Mark e (60..79) of the sliders: level (e - 60) / 5 gets value (e - 60) % 5.
void chooseDpiMark(DeviceSettings& settings, std::int32_t mark);

// Advanced page.
void toggleMacroMode(DeviceSettings& settings);
void setPointerSpeed(DeviceSettings& settings, std::int32_t speed);
void setWheelSpeed(DeviceSettings& settings, std::int32_t speed);
// The fire time of a press at window x-coordinate `px` on the bar: the share
// of the bar left of the point, as 0..299 of 300 (0..300 for a point off it).
void setFireTimeFromBar(DeviceSettings& settings, const SkinEntry& bar, std::int32_t px);
void stepFireTime(DeviceSettings& settings, int delta);
// The width of the bar's lit part for the current fire time.
std::int32_t fireTimeBarWidth(std::int32_t fireTime, const SkinEntry& bar);

// Colour page.
void setLedMode(DeviceSettings& settings, std::int32_t mode);

}  // namespace tarvik
