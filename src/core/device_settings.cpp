#include "core/device_settings.h"

#include <algorithm>

#include "core/button_function.h"
#include "core/configuration_fields.h"
#include "core/configuration_rules.h"

namespace tarvik {

void DeviceSettings::restoreDefaults() {
    DeviceSettings defaults;
    defaults.macroMode = macroMode;
    *this = defaults;
}

DeviceSettings clampToValidRanges(DeviceSettings s) {
    for (const ConfigurationField& field : kConfigurationFields) {
        const std::int32_t value = fieldValue(s, field);
        switch (fieldKind(field.member)) {
            case FieldKind::ButtonCode:
                if (!isKnownButtonFunction(value)) {
                    setFieldValue(s, field, static_cast<std::int32_t>(ButtonFunction::None));
                }
                break;
            case FieldKind::Flag:
                setFieldValue(s, field, value);  // 0 or 1
                break;
            case FieldKind::Number:
            case FieldKind::Byte:
                setFieldValue(s, field, std::clamp(value, field.min, field.max));
                break;
        }
    }
    if (std::none_of(s.dpiEnabled.begin(), s.dpiEnabled.end(), [](auto e) { return e != 0; })) {
        s.dpiEnabled[s.dpiLevel] = 1;
    }
    s.dpiLevel = nearestEnabledLevel(s.dpiEnabled, s.dpiLevel);
    return s;
}

void DeviceState::load(const DeviceSettings& loaded) {
    settings = loaded;
    activeDpiValue = loaded.dpiValue;
}

}  // namespace tarvik
