#include "core/factory_macros.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tarvik {

namespace {

// Virtual-key codes used below.
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kControl = 17;
constexpr std::uint8_t kKeyA = 'A';
constexpr std::uint8_t kKeyC = 'C';
constexpr std::uint8_t kKeyG = 'G';
constexpr std::uint8_t kKeyR = 'R';
constexpr std::uint8_t kKeyV = 'V';

MacroEvent down(std::uint8_t code, std::uint16_t delay) {
    return {code, kActionDown, delay};
}
MacroEvent up(std::uint8_t code, std::uint16_t delay) {
    return {code, kActionUp, delay};
}

MacroRecord macro(UiLanguage language, std::string_view english, std::string_view chinese,
                  std::initializer_list<MacroEvent> events) {
    MacroRecord record;
    record.setName(language == UiLanguage::English ? english : chinese);
    record.repeatEnabled = 0;
    record.repeatCount = 1;
    int k = 0;
    for (const MacroEvent& e : events) {
        record.setEvent(k++, e);
    }
    record.eventCount = static_cast<std::uint8_t>(k);
    return record;
}

}  // namespace

std::vector<MacroRecord> factoryMacros(UiLanguage language) {
    return {
        // Short enough between the clicks for any double-click setting.
        macro(language, "Double Click", "双击",
              {down(kLeftButtonCode, 30), up(kLeftButtonCode, 60), down(kLeftButtonCode, 30),
               up(kLeftButtonCode, 30)}),
        macro(language, "Copy Paste", "复制粘贴",
              {down(kControl, 30), down(kKeyC, 30), up(kKeyC, 30), up(kControl, 100),
               down(kControl, 30), down(kKeyV, 30), up(kKeyV, 30), up(kControl, 30)}),
        macro(language, "Select All Copy", "全选复制",
              {down(kControl, 30), down(kKeyA, 30), up(kKeyA, 30), up(kControl, 100),
               down(kControl, 30), down(kKeyC, 30), up(kKeyC, 30), up(kControl, 30)}),
        // Opens the game chat, types "gg" and sends it.
        macro(language, "Chat GG", "发送GG",
              {down(kReturn, 30), up(kReturn, 100), down(kKeyG, 30), up(kKeyG, 30), down(kKeyG, 30),
               up(kKeyG, 100), down(kReturn, 30), up(kReturn, 30)}),
        macro(language, "Reload", "换弹", {down(kKeyR, 50), up(kKeyR, 30)}),
    };
}

}  // namespace tarvik
