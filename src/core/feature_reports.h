// The feature reports that configure the mouse, byte by byte. Byte 0 is the
// report ID, byte 1 the command; bytes the report does not set are 0, up to
// the length the mouse's write collection asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/device_settings.h"

namespace tarvik {

using FeatureReport = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFeatureReportId = 7;
inline constexpr std::size_t kMinFeatureReportLength = 8;

enum class FeatureCommand : std::uint8_t {
    DpiLevelAndLed = 0x09,
    ButtonFunction = 0x10,
    WheelStatus = 0x11,
    FireTime = 0x12,
    Shutdown = 0x20,
};

// Nothing for a code without a device value: such a button is not written.
std::optional<FeatureReport> buttonFunctionReport(int button, std::int32_t code,
                                                  std::size_t length);
FeatureReport wheelStatusReport(std::int32_t wheelStatus, std::size_t length);
// Byte 3 holds 8 + the DPI value in its high nibble and the LED nibble in its
// low one, computed modulo 256 as the mouse expects.
FeatureReport dpiLevelReport(std::int32_t level, std::uint8_t dpiValue, std::uint8_t ledNibble,
                             std::size_t length);
FeatureReport fireTimeReport(std::int32_t fireTime, std::size_t length);
FeatureReport shutdownReport(std::size_t length);

// The DPI-level-and-LED report of a state as the send step writes it.
FeatureReport activeDpiLevelReport(const DeviceState& state, std::size_t length);

// The desktop settings a configuration applies.
int pointerSpeedSetting(std::uint8_t pointerSpeed);  // 1..18, the Windows mouse speed
int wheelScrollLines(std::uint8_t wheelSpeed);

}  // namespace tarvik
