#include "core/button_function.h"

namespace tarvik {

namespace {

struct CodeRange {
    std::int32_t first, last;
    ButtonFunctionInfo info;
    std::int32_t deviceOffset;  // device value = code + offset (ranges of MouseSide codes)
};

constexpr std::uint8_t kHost = HostFunction;

// The whole vocabulary; any code outside these ranges does nothing.
constexpr std::array<CodeRange, 9> kCodeTable = {{
    {0, 0, {Performer::Nobody, 0, 0}, 0},
    {1, 5, {Performer::Mouse, 0, 0}, 0},
    {6, 6, {Performer::Host, kHost, 2}, 0},
    {11, 16, {Performer::Mouse, 0, 0}, -4},
    {17, 17, {Performer::Host, kHost, 1}, 0},
    {18, 18, {Performer::Host, kHost, -1}, 0},
    {19, 19, {Performer::Host, kHost, 0}, 0},
    {21, 25, {Performer::Mouse, 0, 0}, -8},
    // 27-30 are given to the mouse as host functions but do nothing on the host.
    {26, 52, {Performer::Host, kHost, 0}, 0},
}};

}  // namespace

ButtonFunctionInfo buttonFunctionInfo(std::int32_t code) {
    for (const CodeRange& range : kCodeTable) {
        if (code < range.first || code > range.last) {
            continue;
        }
        ButtonFunctionInfo info = range.info;
        if (range.info.performer != Performer::Host) {
            info.deviceValue = static_cast<std::uint8_t>(code + range.deviceOffset);
        }
        return info;
    }
    return {};
}

bool isKnownButtonFunction(std::int32_t code) {
    return buttonFunctionInfo(code).deviceValue.has_value();
}

std::optional<int> macroIndexOf(std::int32_t code) {
    if (code < static_cast<std::int32_t>(ButtonFunction::FirstMacro) ||
        code > static_cast<std::int32_t>(ButtonFunction::LastMacro)) {
        return std::nullopt;
    }
    return code - static_cast<std::int32_t>(ButtonFunction::FirstMacro);
}

std::int32_t dpiStepTarget(std::int32_t level, std::int32_t step,
                           const std::array<std::uint8_t, 4>& enabled) {
    constexpr std::int32_t kLevels = 4;
    if (level < 0 || level >= kLevels || step == 0) {
        return level;
    }
    if (step == -1 || step == 1) {
        for (std::int32_t n = level + step; n >= 0 && n < kLevels; n += step) {
            if (enabled[n] != 0) {
                return n;
            }
        }
        return level;
    }
    // Cycle: at most one full turn, so that all levels disabled ends too.
    for (std::int32_t k = 1; k <= kLevels; ++k) {
        const std::int32_t n = (level + k) % kLevels;
        if (enabled[n] != 0) {
            return n;
        }
    }
    return level;
}

std::int32_t nextConfiguration(std::int32_t current) {
    return current >= 5 ? 1 : current + 1;
}

}  // namespace tarvik
