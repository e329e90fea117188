// What the program does with each layout entry: the entry numbers that the
// window, the popups and the warning dialog act on. Every skin must place the
// entries named here.
#pragma once

#include <cstdint>

namespace tarvik {

namespace main_entry {
// Frame entries 0-19 are shown and active on all three pages.
inline constexpr std::int32_t kFrameArea = 0;  // hover look, no action
inline constexpr std::int32_t kStatusLine = 1;
inline constexpr std::int32_t kRevert = 2;  // revert to the last sent configuration, then hide
inline constexpr std::int32_t kWrite = 3;   // write the configuration into the mouse
inline constexpr std::int32_t kFirstConfiguration = 4;  // 4-8: configurations 1-5
inline constexpr std::int32_t kMainTab = 9;
inline constexpr std::int32_t kAdvancedTab = 10;
inline constexpr std::int32_t kColourTab = 11;
inline constexpr std::int32_t kMinimise = 12;
inline constexpr std::int32_t kCloseToTray = 13;
inline constexpr std::int32_t kImportConfiguration = 14;
inline constexpr std::int32_t kExportConfiguration = 15;
inline constexpr std::int32_t kFactoryReset = 16;
inline constexpr std::int32_t kChinese = 17;
inline constexpr std::int32_t kEnglish = 18;
inline constexpr std::int32_t kWebSite = 19;
inline constexpr std::int32_t kFrameEntryCount = 20;

// Main page. Labels: 20-24, 33-40, 43-45.
inline constexpr std::int32_t kFirstFunctionLabel = 25;   // 25-32: buttons 1-8
inline constexpr std::int32_t kFirstWheelState = 41;      // 41, 42: wheel state 0, 1
inline constexpr std::int32_t kFirstDpiEnable = 46;       // 46-49: levels 1-4
inline constexpr std::int32_t kFirstDpiLabel = 50;        // 50-53
inline constexpr std::int32_t kFirstDpiSelect = 54;       // 54-57: make a level current
inline constexpr std::int32_t kFirstDpiMark = 60;         // 60 + 5 * level + value
inline constexpr std::int32_t kFirstDpiIndicator = 80;    // 80-83: current level
inline constexpr std::int32_t kFirstMouseHighlight = 90;  // 90-97: buttons 1-8 on the picture
// Hot areas with a hover look and no action: 58, 59 and 84-89.
inline constexpr std::int32_t kLastHotEntry = 90;   // hit tests on the main page stop here
inline constexpr std::int32_t kLastTextSlot = 53;   // entries above carry no text
inline constexpr std::int32_t kLastUsedEntry = 97;  // 98 and 99 are not used
}  // namespace main_entry

namespace advanced_entry {
inline constexpr std::int32_t kImportMacros = 0;
inline constexpr std::int32_t kExportMacros = 1;
inline constexpr std::int32_t kAddMacro = 2;
inline constexpr std::int32_t kDeleteMacro = 3;
inline constexpr std::int32_t kRecord = 4;  // its text is replaced while painting
inline constexpr std::int32_t kApplyRepeatCount = 5;
inline constexpr std::int32_t kRepeatMode = 6;
inline constexpr std::int32_t kMacroMode = 7;
inline constexpr std::int32_t kFirstPointerSpeed = 8;  // 8-17: values 0-9
inline constexpr std::int32_t kFirstWheelSpeed = 18;   // 18-27: values 0-9
// 28, 29: hot areas with a hover look and no action.
inline constexpr std::int32_t kFireTimeBar = 30;
inline constexpr std::int32_t kFireTimeUp = 31;
inline constexpr std::int32_t kFireTimeDown = 32;
inline constexpr std::int32_t kFireTimeText = 33;
// Labels: 34-37, 40-45.
inline constexpr std::int32_t kDownCounter = 38;
inline constexpr std::int32_t kUpCounter = 39;
inline constexpr std::int32_t kLastHotEntry = 33;
}  // namespace advanced_entry

namespace colour_entry {
inline constexpr std::int32_t kFirstLedMode = 0;  // 0-3: LED modes 0-3
inline constexpr std::int32_t kHotArea = 4;
// Labels: 5-8, 10, 12.
inline constexpr std::int32_t kDpiText = 9;  // replaced while painting
inline constexpr std::int32_t kLedPreview = 11;
inline constexpr std::int32_t kLastHotEntry = 4;
}  // namespace colour_entry

namespace warning_entry {
inline constexpr std::int32_t kGoOn = 0;
inline constexpr std::int32_t kCancel = 1;
inline constexpr std::int32_t kMessage = 2;
}  // namespace warning_entry

}  // namespace tarvik
