#include "ui/macro_editor/event_list_menu.h"

#include <array>

#include "core/macro_record.h"

namespace tarvik {

namespace {

using C = EventListCommand;

// Trailing spaces are part of the texts: they widen the drawn items.
constexpr auto kCommands = std::to_array<EventListCommandEntry>({
    {C::InsertBefore, 32802, 32817, "Down ", "向下    ", kLeftButtonCode, kActionDown},
    {C::InsertBefore, 32803, 32818, "Up", "向上", kLeftButtonCode, kActionUp},
    {C::InsertBefore, 32804, 32820, "Down", "向下    ", kRightButtonCode, kActionDown},
    {C::InsertBefore, 32805, 32821, "Up", "向上", kRightButtonCode, kActionUp},
    {C::InsertBefore, 32806, 32823, "Down", "向下    ", kMiddleButtonCode, kActionDown},
    {C::InsertBefore, 32807, 32824, "Up", "向上", kMiddleButtonCode, kActionUp},
    {C::InsertAfter, 32809, 32829, "Down ", "向下  ", kLeftButtonCode, kActionDown},
    {C::InsertAfter, 32810, 32830, "Up", "向上", kLeftButtonCode, kActionUp},
    {C::InsertAfter, 32811, 32831, "Down", "向下   ", kRightButtonCode, kActionDown},
    {C::InsertAfter, 32812, 32832, "Up", "向上", kRightButtonCode, kActionUp},
    {C::InsertAfter, 32813, 32833, "Down", "向下   ", kMiddleButtonCode, kActionDown},
    {C::InsertAfter, 32814, 32834, "Up", "向上", kMiddleButtonCode, kActionUp},
    {C::ModifyDelay, 32780, 32835, "Modify Delay", "修改延迟"},
    {C::Delete, 32781, 32836, "Delete", "删除"},
});

struct Group {
    std::string_view english;
    std::string_view chinese;
};

// The two insert submenus and, in each, the submenus of the three buttons;
// the commands above come in the same order, two to a button.
constexpr Group kInsertGroups[] = {{"Add Forward", "项前插入    "}, {"Add Backward", "项后插入"}};
constexpr Group kButtonGroups[2][3] = {
    {{"Left Button", "左键    "}, {"Right Button", "右键"}, {"Mid Button", "中键"}},
    {{"Left Button", "左键   "}, {"Right Button", "右键   "}, {"Mid Button", "中键   "}},
};

std::string_view pick(UiLanguage language, std::string_view english, std::string_view chinese) {
    return language == UiLanguage::Chinese ? chinese : english;
}

MenuItem commandItem(const EventListCommandEntry& entry, UiLanguage language) {
    return {pick(language, entry.englishText, entry.chineseText),
            language == UiLanguage::Chinese ? entry.chineseId : entry.englishId,
            {}};
}

}  // namespace

std::optional<EventListCommandEntry> eventListCommand(std::int32_t id) {
    for (const EventListCommandEntry& entry : kCommands) {
        if (entry.englishId == id || entry.chineseId == id) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<MenuItem> eventListMenu(UiLanguage language) {
    std::vector<MenuItem> menu;
    std::size_t next = 0;
    for (std::size_t g = 0; g < 2; ++g) {
        MenuItem insert{pick(language, kInsertGroups[g].english, kInsertGroups[g].chinese), -1, {}};
        for (const Group& button : kButtonGroups[g]) {
            MenuItem sub{pick(language, button.english, button.chinese), -1, {}};
            sub.items.push_back(commandItem(kCommands[next++], language));
            sub.items.push_back(commandItem(kCommands[next++], language));
            insert.items.push_back(std::move(sub));
        }
        menu.push_back(std::move(insert));
    }
    for (; next < kCommands.size(); ++next) {
        menu.push_back(commandItem(kCommands[next], language));
    }
    return menu;
}

}  // namespace tarvik
