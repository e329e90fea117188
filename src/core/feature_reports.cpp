#include "core/feature_reports.h"

#include <algorithm>
#include <array>

#include "core/button_function.h"

namespace tarvik {

namespace {
FeatureReport makeReport(FeatureCommand command, std::uint8_t byte2, std::uint8_t byte3,
                         std::size_t length) {
    FeatureReport report(std::max(length, kMinFeatureReportLength), 0);
    report[0] = kFeatureReportId;
    report[1] = static_cast<std::uint8_t>(command);
    report[2] = byte2;
    report[3] = byte3;
    return report;
}

std::uint8_t low8(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
}  // namespace

std::optional<FeatureReport> buttonFunctionReport(int button, std::int32_t code,
                                                  std::size_t length) {
    const auto deviceValue = buttonFunctionInfo(code).deviceValue;
    if (!deviceValue || button < 1 || button > kButtonCount) {
        return std::nullopt;
    }
    return makeReport(FeatureCommand::ButtonFunction, ButtonKeyNumbers[button - 1], *deviceValue,
                      length);
}

FeatureReport wheelStatusReport(std::int32_t wheelStatus, std::size_t length) {
    return makeReport(FeatureCommand::WheelStatus, low8(wheelStatus), 0, length);
}

FeatureReport dpiLevelReport(std::int32_t level, std::uint8_t dpiValue, std::uint8_t ledNibble,
                             std::size_t length) {
    const std::int32_t byte3 = (dpiValue + 8) * 16 + ledNibble;
    return makeReport(FeatureCommand::DpiLevelAndLed, low8(level), low8(byte3), length);
}

FeatureReport fireTimeReport(std::int32_t fireTime, std::size_t length) {
    return makeReport(FeatureCommand::FireTime, low8(fireTime / 8), 0, length);
}

FeatureReport shutdownReport(std::size_t length) {
    return makeReport(FeatureCommand::Shutdown, 0, 0, length);
}

FeatureReport activeDpiLevelReport(const DeviceState& state, std::size_t length) {
    const std::int32_t level = state.settings.dpiLevel;
    const std::uint8_t value =
        (level >= 0 && level < kDpiLevelCount) ? state.activeDpiValue[level] : 0;
    return dpiLevelReport(level, value, state.activeLedMode, length);
}

int pointerSpeedSetting(std::uint8_t pointerSpeed) {
    constexpr std::array<int, 9> kSpeeds = {1, 2, 4, 6, 8, 10, 12, 14, 16};
    return pointerSpeed < kSpeeds.size() ? kSpeeds[pointerSpeed] : 18;
}

int wheelScrollLines(std::uint8_t wheelSpeed) {
    return (wheelSpeed + 1) % 256;
}

}  // namespace tarvik
