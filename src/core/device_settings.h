// One configuration of the mouse, and the values kept beside it in memory.
#pragma once

#include <array>
#include <cstdint>

namespace tarvik {

inline constexpr int kButtonCount = 8;    // buttons are numbered 1..8
inline constexpr int kDpiLevelCount = 4;  // DPI levels are numbered 0..3
inline constexpr int kConfigurationCount = 5;

// The mouse's key number of buttons 1..8 (index 0 is button 1). Buttons 4 and
// 5 are swapped and no button has key number 7.
inline constexpr std::array<std::uint8_t, kButtonCount> ButtonKeyNumbers = {1, 2, 3, 5, 4, 6, 8, 9};

// A press of button b arrives as the event code 0xF0 + its key number.
constexpr std::uint8_t pressEventCode(int button) {
    return static_cast<std::uint8_t>(0xF0 + ButtonKeyNumbers[button - 1]);
}
// The button (1..8) whose press an event code reports, or 0 for none.
constexpr int buttonOfEventCode(std::uint8_t eventCode) {
    for (int button = 1; button <= kButtonCount; ++button) {
        if (pressEventCode(button) == eventCode) {
            return button;
        }
    }
    return 0;
}

// What the window can produce for each field; values read from files are
// clamped into these ranges (see clampToValidRanges).
inline constexpr std::uint8_t kMaxDpiValue = 4;
inline constexpr std::uint8_t kMaxLedMode = 3;
inline constexpr std::uint8_t kMaxPointerSpeed = 9;
inline constexpr std::uint8_t kMaxWheelSpeed = 9;
inline constexpr std::int32_t kMaxFireTime = 300;

struct DeviceSettings {
    // buttonFunction[b - 1] is the ButtonFunction code of button b.
    std::array<std::int32_t, kButtonCount> buttonFunction = {1, 2, 3, 5, 4, 18, 17, 13};
    std::int32_t wheelStatus = 0;
    std::int32_t macroMode = 0;  // 0: play the repeat count; 1: play while held
    std::int32_t dpiLevel = 0;
    std::array<std::uint8_t, kDpiLevelCount> dpiValue = {1, 2, 4, 0};
    std::array<std::uint8_t, kDpiLevelCount> dpiEnabled = {1, 1, 1, 1};
    std::uint8_t ledMode = 0;
    std::uint8_t pointerSpeed = 4;
    std::uint8_t wheelSpeed = 2;
    std::int32_t fireTime = 50;

    // The built-in defaults of every field but macroMode, which keeps its value.
    void restoreDefaults();

    bool operator==(const DeviceSettings&) const = default;
};

// The DPI a level's value (0..4) stands for: 3200, 1200, 1600, 2000, 2400;
// any other value shows as 1200.
constexpr int dpiNumber(std::uint8_t dpiValue) {
    constexpr int kNumbers[] = {3200, 1200, 1600, 2000, 2400};
    return dpiValue <= kMaxDpiValue ? kNumbers[dpiValue] : 1200;
}

// Index of the layout rectangle that shows the knob of a level's slider.
constexpr std::int32_t dpiKnob(const DeviceSettings& settings, int level) {
    return 60 + 5 * level + settings.dpiValue[level];
}

// Brings every field into what the window can produce, so that no later use
// can index outside a table: levels and values are clamped, unknown button
// codes become 0 (no function), at least one DPI level stays enabled (the
// current one, when a file disabled them all), and the current level is an
// enabled one (nearestEnabledLevel, core/configuration_rules.h).
DeviceSettings clampToValidRanges(DeviceSettings settings);

// The one in-memory configuration with its companions.
struct DeviceState {
    DeviceSettings settings;
    // DPI values and LED mode as last given to the mouse; DPI steps and the
    // LED toggle take theirs from here, not from the edited settings.
    std::array<std::uint8_t, kDpiLevelCount> activeDpiValue = {1, 2, 4, 0};
    std::uint8_t activeLedMode = 0;
    // DPI step of each button as of the last send (0 none, 1 up, -1 down, 2 cycle).
    std::array<std::int32_t, kButtonCount> dpiStep = {};

    // Replaces the record as a configuration read does: activeDpiValue
    // follows dpiValue; activeLedMode and dpiStep wait for the next send.
    void load(const DeviceSettings& loaded);
};

}  // namespace tarvik
