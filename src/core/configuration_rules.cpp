#include "core/configuration_rules.h"

#include <algorithm>

#include "core/button_function.h"

namespace tarvik {

bool assignableButtonCode(std::int32_t code, int macroCount) {
    const auto in = [&](std::int32_t first, std::int32_t last) {
        return code >= first && code <= last;
    };
    const auto firstMacro = static_cast<std::int32_t>(ButtonFunction::FirstMacro);
    return in(1, 6) || in(11, 19) || in(21, 26) || in(31, 40) ||
           in(firstMacro, firstMacro + macroCount - 1);
}

bool keepsLeftClick(const DeviceSettings& settings) {
    const auto& codes = settings.buttonFunction;
    return std::find(codes.begin(), codes.end(), kLeftClickCode) != codes.end();
}

bool keepLeftClick(DeviceSettings& settings) {
    if (keepsLeftClick(settings)) {
        return false;
    }
    settings.buttonFunction[0] = kLeftClickCode;
    return true;
}

bool keepLeftClickAfterChoice(DeviceSettings& settings, int button) {
    if (keepsLeftClick(settings) || button < 1 || button > kButtonCount) {
        return false;
    }
    settings.buttonFunction[static_cast<std::size_t>(button < kButtonCount ? button : button - 1)] =
        kLeftClickCode;
    return true;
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

std::optional<std::string> brokenConfigurationRule(const DeviceSettings& settings) {
    if (!keepsLeftClick(settings)) {
        return "no button would keep the left click (code 1)";
    }
    const auto& enabled = settings.dpiEnabled;
    if (std::all_of(enabled.begin(), enabled.end(), [](std::uint8_t e) { return e == 0; })) {
        return "at least one DPI level must stay enabled";
    }
    const std::int32_t level = settings.dpiLevel;
    if (level < 0 || level >= kDpiLevelCount || enabled[static_cast<std::size_t>(level)] == 0) {
        return "DPI_LEVEL " + std::to_string(level) + " is not an enabled level";
    }
    return std::nullopt;
}

}  // namespace tarvik
