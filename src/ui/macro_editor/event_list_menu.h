// The context menu of the event list: insert a mouse-button event before or
// after the event under the pointer, edit a delay, or delete an event. The
// item texts and command ids of both languages live here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ui_language.h"

namespace tarvik {

enum class EventListCommand {
    InsertBefore,  // a new event ahead of the event clicked
    InsertAfter,   // right behind it
    ModifyDelay,
    Delete,
};

// One command of the menu, as a command id of either language stands for it.
struct EventListCommandEntry {
    EventListCommand command;
    std::int32_t englishId;
    std::int32_t chineseId;
    std::string_view englishText;
    std::string_view chineseText;
    std::uint8_t code = 0;    // insert: the mouse button's event code
    std::uint8_t action = 0;  // insert: down or up
};

// What a menu item shows: a command (id), or a submenu of further items.
struct MenuItem {
    std::string_view text;
    std::int32_t id = -1;  // -1: opens `items`
    std::vector<MenuItem> items;
};

// The command a menu id of either language stands for.
std::optional<EventListCommandEntry> eventListCommand(std::int32_t id);

// The items of the event list's context menu in `language`, in their order.
std::vector<MenuItem> eventListMenu(UiLanguage language);

}  // namespace tarvik
