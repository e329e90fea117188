// One description of a configuration: for each field its key in a
// configuration section, the DeviceSettings member it holds, the buffer it is
// read with, the values the window can give it and its name in JSON. Reading
// and writing a section, clamping, `tarvikctl set` and `tarvikctl show` are
// all driven from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_settings.h"

namespace tarvik {

// The members of DeviceSettings, in the order of the record.
enum class SettingsMember : std::uint8_t {
    ButtonFunction,
    WheelStatus,
    MacroMode,
    DpiLevel,
    DpiValue,
    DpiEnabled,
    LedMode,
    PointerSpeed,
    WheelSpeed,
    FireTime,
};
inline constexpr std::size_t kSettingsMemberCount = 10;

enum class FieldKind : std::uint8_t {
    ButtonCode,  // signed 32-bit; the codes a button may take (configuration_rules.h)
    Number,      // signed 32-bit
    Byte,        // unsigned 8-bit: a file's number keeps its low 8 bits
    Flag,        // unsigned 8-bit, 1 when the file's number is not 0
};

struct ConfigurationField {
    std::string_view key;  // in a configuration section
    SettingsMember member;
    int index;               // element of an array member; 0 for a single value
    std::size_t readBuffer;  // 5 (four characters) or 10 (nine)
    std::int32_t min, max;   // what the window can produce (not for ButtonCode)
};

inline constexpr std::size_t kShortReadBuffer = 5;
inline constexpr std::size_t kDpiReadBuffer = 10;

// In the order the writer writes them, which is the order of a new section.
inline constexpr std::array<ConfigurationField, 23> kConfigurationFields = {{
    {"K1", SettingsMember::ButtonFunction, 0, kShortReadBuffer, 0, 0},
    {"K2", SettingsMember::ButtonFunction, 1, kShortReadBuffer, 0, 0},
    {"K3", SettingsMember::ButtonFunction, 2, kShortReadBuffer, 0, 0},
    {"K4", SettingsMember::ButtonFunction, 3, kShortReadBuffer, 0, 0},
    {"K5", SettingsMember::ButtonFunction, 4, kShortReadBuffer, 0, 0},
    {"K6", SettingsMember::ButtonFunction, 5, kShortReadBuffer, 0, 0},
    {"K7", SettingsMember::ButtonFunction, 6, kShortReadBuffer, 0, 0},
    {"K8", SettingsMember::ButtonFunction, 7, kShortReadBuffer, 0, 0},
    {"DPI_LEVEL", SettingsMember::DpiLevel, 0, kShortReadBuffer, 0, kDpiLevelCount - 1},
    {"WHEEL_STATUS", SettingsMember::WheelStatus, 0, kShortReadBuffer, 0, 1},
    {"MACRO_MODE2", SettingsMember::MacroMode, 0, kShortReadBuffer, 0, 1},
    {"DPI_SET1", SettingsMember::DpiValue, 0, kDpiReadBuffer, 0, kMaxDpiValue},
    {"DPI_SET_EN1", SettingsMember::DpiEnabled, 0, kDpiReadBuffer, 0, 1},
    {"DPI_SET2", SettingsMember::DpiValue, 1, kDpiReadBuffer, 0, kMaxDpiValue},
    {"DPI_SET_EN2", SettingsMember::DpiEnabled, 1, kDpiReadBuffer, 0, 1},
    {"DPI_SET3", SettingsMember::DpiValue, 2, kDpiReadBuffer, 0, kMaxDpiValue},
    {"DPI_SET_EN3", SettingsMember::DpiEnabled, 2, kDpiReadBuffer, 0, 1},
    {"DPI_SET4", SettingsMember::DpiValue, 3, kDpiReadBuffer, 0, kMaxDpiValue},
    {"DPI_SET_EN4", SettingsMember::DpiEnabled, 3, kDpiReadBuffer, 0, 1},
    {"LED_STATUS", SettingsMember::LedMode, 0, kShortReadBuffer, 0, kMaxLedMode},
    {"DPI_SPEED", SettingsMember::PointerSpeed, 0, kShortReadBuffer, 0, kMaxPointerSpeed},
    {"WHEEL_SPEED", SettingsMember::WheelSpeed, 0, kShortReadBuffer, 0, kMaxWheelSpeed},
    {"FIRE_TIME", SettingsMember::FireTime, 0, kShortReadBuffer, 0, kMaxFireTime},
}};

// Every entry names a key: an array longer than its list would hold empty ones.
static_assert([] {
    for (const ConfigurationField& field : kConfigurationFields) {
        if (field.key.empty()) {
            return false;
        }
    }
    return true;
}());

FieldKind fieldKind(SettingsMember member);
std::string_view jsonName(SettingsMember member);

// The field of a key, matched without regard to case; nothing for an unknown key.
const ConfigurationField* findConfigurationField(std::string_view key);

// The member's value as the record holds it.
std::int32_t fieldValue(const DeviceSettings& settings, const ConfigurationField& field);
// The number a section holds for the field: flags are written as 0 or 1.
std::int32_t storedFieldValue(const DeviceSettings& settings, const ConfigurationField& field);
// Stores a number read from a file: a Byte keeps its low 8 bits, a Flag
// becomes 0 or 1, other kinds take it whole.
void setFieldValue(DeviceSettings& settings, const ConfigurationField& field, std::int32_t value);

// One `KEY=VALUE` of `tarvikctl set` applied to the settings: the key as in a
// configuration section (any case), the value a whole decimal number within
// the field's range (a button takes the codes of assignableButtonCode).
// Returns the message for the user when it is refused; the settings are
// then unchanged.
std::optional<std::string> applyConfigurationAssignment(DeviceSettings& settings,
                                                        std::string_view assignment,
                                                        int macroCount);

// One line of JSON describing configuration `n`: the members in the order of
// the record, arrays for the buttons and the DPI levels.
std::string configurationJson(int n, const DeviceSettings& settings);

}  // namespace tarvik
