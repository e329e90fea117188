#include "core/configuration_fields.h"

#include <sstream>

#include "core/configuration_rules.h"
#include "core/text.h"

namespace tarvik {

namespace {

struct MemberInfo {
    std::string_view jsonName;
    FieldKind kind;
    bool array;  // shown in JSON as an array of its elements
};

// Indexed by SettingsMember.
constexpr std::array<MemberInfo, kSettingsMemberCount> kMembers = {{
    {"buttonFunction", FieldKind::ButtonCode, true},
    {"wheelStatus", FieldKind::Number, false},
    {"macroMode", FieldKind::Number, false},
    {"dpiLevel", FieldKind::Number, false},
    {"dpiValue", FieldKind::Byte, true},
    {"dpiEnabled", FieldKind::Flag, true},
    {"ledMode", FieldKind::Byte, false},
    {"pointerSpeed", FieldKind::Byte, false},
    {"wheelSpeed", FieldKind::Byte, false},
    {"fireTime", FieldKind::Number, false},
}};

// Where a field lives in the record: a 32-bit member or an 8-bit one.
struct MemberRef {
    std::int32_t* number = nullptr;
    std::uint8_t* byte = nullptr;
};

MemberRef memberOf(DeviceSettings& s, const ConfigurationField& field) {
    const auto i = static_cast<std::size_t>(field.index);
    switch (field.member) {
        case SettingsMember::ButtonFunction:
            return {&s.buttonFunction.at(i)};
        case SettingsMember::WheelStatus:
            return {&s.wheelStatus};
        case SettingsMember::MacroMode:
            return {&s.macroMode};
        case SettingsMember::DpiLevel:
            return {&s.dpiLevel};
        case SettingsMember::DpiValue:
            return {nullptr, &s.dpiValue.at(i)};
        case SettingsMember::DpiEnabled:
            return {nullptr, &s.dpiEnabled.at(i)};
        case SettingsMember::LedMode:
            return {nullptr, &s.ledMode};
        case SettingsMember::PointerSpeed:
            return {nullptr, &s.pointerSpeed};
        case SettingsMember::WheelSpeed:
            return {nullptr, &s.wheelSpeed};
        case SettingsMember::FireTime:
            return {&s.fireTime};
    }
    return {};
}

}  // namespace

FieldKind fieldKind(SettingsMember member) {
    return kMembers[static_cast<std::size_t>(member)].kind;
}

std::string_view jsonName(SettingsMember member) {
    return kMembers[static_cast<std::size_t>(member)].jsonName;
}

const ConfigurationField* findConfigurationField(std::string_view key) {
    for (const ConfigurationField& field : kConfigurationFields) {
        if (equalsIgnoreCase(field.key, key)) {
            return &field;
        }
    }
    return nullptr;
}

std::int32_t fieldValue(const DeviceSettings& settings, const ConfigurationField& field) {
    // memberOf only hands out where the member is; nothing is written here.
    const MemberRef ref = memberOf(const_cast<DeviceSettings&>(settings), field);
    return ref.number ? *ref.number : std::int32_t{*ref.byte};
}

std::int32_t storedFieldValue(const DeviceSettings& settings, const ConfigurationField& field) {
    const std::int32_t value = fieldValue(settings, field);
    return fieldKind(field.member) == FieldKind::Flag ? (value != 0 ? 1 : 0) : value;
}

void setFieldValue(DeviceSettings& settings, const ConfigurationField& field, std::int32_t value) {
    const MemberRef ref = memberOf(settings, field);
    if (ref.number) {
        *ref.number = value;
    } else if (fieldKind(field.member) == FieldKind::Flag) {
        *ref.byte = value != 0 ? 1 : 0;
    } else {
        *ref.byte = static_cast<std::uint8_t>(value & 0xFF);
    }
}

std::optional<std::string> applyConfigurationAssignment(DeviceSettings& settings,
                                                        std::string_view assignment,
                                                        int macroCount) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return quotedExcerpt(assignment) + " is not KEY=VALUE";
    }
    const std::string key(assignment.substr(0, equals));
    const std::string text(assignment.substr(equals + 1));
    const ConfigurationField* field = findConfigurationField(key);
    if (!field) {
        return "unknown key " + quotedExcerpt(key);
    }
    const auto value = parseWholeNumber(text);
    if (!value) {
        return std::string(field->key) + ": " + quotedExcerpt(text) + " is not a number";
    }
    const bool isButton = fieldKind(field->member) == FieldKind::ButtonCode;
    if (isButton ? !assignableButtonCode(*value, macroCount)
                 : (*value < field->min || *value > field->max)) {
        const std::string range =
            isButton ? std::string(kAssignableButtonCodes)
                     : std::to_string(field->min) + " to " + std::to_string(field->max);
        return std::string(field->key) + " must be " + range + ", not " + text;
    }
    setFieldValue(settings, *field, *value);
    return std::nullopt;
}

std::string configurationJson(int n, const DeviceSettings& settings) {
    std::ostringstream json;
    json << "{\"config\":" << n;
    for (std::size_t m = 0; m < kSettingsMemberCount; ++m) {
        const auto member = static_cast<SettingsMember>(m);
        std::ostringstream values;
        int count = 0;
        for (const ConfigurationField& field : kConfigurationFields) {
            if (field.member == member) {
                // The table lists an array's elements in index order.
                values << (count++ ? "," : "") << fieldValue(settings, field);
            }
        }
        json << ",\"" << jsonName(member) << "\":";
        if (kMembers[m].array) {
            json << '[' << values.str() << ']';
        } else {
            json << values.str();
        }
    }
    json << '}';
    return json.str();
}

}  // namespace tarvik
