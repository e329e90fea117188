// Any bytes as a settings file: the configuration the program uses must
// stay inside the tables it indexes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/button_function.h"
#include "storage/settings_file.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const IniDocument doc =
        IniDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const int cur = readCurConfig(doc);
    if (cur < 1 || cur > kConfigurationCount) {
        std::abort();
    }
    for (int n = 1; n <= 7; ++n) {
        const DeviceSettings s = readConfiguration(doc, configurationSection(n));
        const bool ok =
            s.dpiLevel >= 0 && s.dpiLevel < kDpiLevelCount &&
            std::all_of(s.dpiValue.begin(), s.dpiValue.end(),
                        [](auto v) { return v <= kMaxDpiValue; }) &&
            std::any_of(s.dpiEnabled.begin(), s.dpiEnabled.end(), [](auto e) { return e == 1; }) &&
            std::all_of(s.buttonFunction.begin(), s.buttonFunction.end(), isKnownButtonFunction) &&
            s.ledMode <= kMaxLedMode && s.pointerSpeed <= kMaxPointerSpeed &&
            s.wheelSpeed <= kMaxWheelSpeed && s.fireTime >= 0 && s.fireTime <= kMaxFireTime &&
            (s.macroMode == 0 || s.macroMode == 1) && (s.wheelStatus == 0 || s.wheelStatus == 1);
        if (!ok) {
            std::abort();
        }
        // Written and read back, a clamped configuration is unchanged.
        IniDocument copy;
        writeConfiguration(copy, "Config7", s);
        if (readConfiguration(copy, "Config7") != s) {
            std::abort();
        }
    }
    return 0;
}
