// The rules of a valid configuration, as the window keeps them: a left click
// on some button, at least one DPI level enabled, the current level enabled,
// and the codes a button may be given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_settings.h"

namespace tarvik {

inline constexpr std::int32_t kLeftClickCode = 1;

// The codes the function popups assign: 1-6, 11-19, 21-26, 31-40, and one
// Macro code for each of the `macroCount` stored macros.
bool assignableButtonCode(std::int32_t code, int macroCount);
// What a user is told a button may take.
inline constexpr std::string_view kAssignableButtonCodes =
    "a button function (1-6, 11-19, 21-26, 31-40, or 41 + a stored macro)";

bool keepsLeftClick(const DeviceSettings& settings);
// A configuration edited by hand may give no button the left click. The
// function popups never allow that; like them, button 1 then takes it.
// Returns whether the settings changed.
bool keepLeftClick(DeviceSettings& settings);

// After button `button` (1..8) was given a function: when no button is left
// with the left click, the next button takes it (button 8 keeps it, which
// undoes the choice just made for it). Returns whether the settings changed.
bool keepLeftClickAfterChoice(DeviceSettings& settings, int button);

// The enabled level nearest to `level` (0..3), the one below before the one
// above at the same distance; `level` itself when none is enabled.
int nearestEnabledLevel(const std::array<std::uint8_t, kDpiLevelCount>& enabled, int level);

// The first rule the settings break, as a message for the user; nothing
// when they keep them all.
std::optional<std::string> brokenConfigurationRule(const DeviceSettings& settings);

}  // namespace tarvik
