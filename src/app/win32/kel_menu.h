// The program's owner-drawn menus on Windows: every item, in submenus too,
// is drawn from its own record (text and command id) in the look of
// ui/macro_editor/menu_look.h, which the Qt program's menus share. The event
// list's context menu and the tray menu are made this way.
//
// The owner window hands its WM_MEASUREITEM and WM_DRAWITEM to
// handleMenuItemMessage(): a menu item needs nothing but its record to be
// measured and drawn, so any menu of this class is served alike.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ui/macro_editor/event_list_menu.h"

namespace tarvik {

class CKelMenu {
  public:
    // What one item shows and does: its command id, -1 for an item that
    // opens a submenu, 0 for a separator.
    struct ItemRecord {
        std::wstring text;
        std::int32_t id = 0;
    };

    CKelMenu() = default;
    ~CKelMenu();
    CKelMenu(const CKelMenu&) = delete;
    CKelMenu& operator=(const CKelMenu&) = delete;

    // Replaces the menu by a popup menu of `items` (an item of id 0 is a
    // separator), every item owner-drawn. False when no menu could be made.
    bool load(const std::vector<MenuItem>& items);
    // The popup menu to track; nullptr before load().
    HMENU handle() const { return menu_; }
    // One record per item, depth first in the menu's order.
    const std::deque<ItemRecord>& records() const { return records_; }

    // WM_MEASUREITEM and WM_DRAWITEM of menu items (control id 0) whose item
    // data is a record: measured or drawn, and true with `result` set.
    // Anything else is left alone (false).
    static bool handleMenuItemMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  private:
    // Makes each item of `menu` and of its submenus owner-drawn, with a
    // record of its text and id as the item data.
    void buildOwnerDrawn(HMENU menu);
    void destroy();

    HMENU menu_ = nullptr;
    // A deque: the records do not move as more are added, and the menu
    // items hold their addresses.
    std::deque<ItemRecord> records_;
};

}  // namespace tarvik
