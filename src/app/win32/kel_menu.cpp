#include "app/win32/kel_menu.h"

#include <string>

#include "app/win32/window_scale.h"
#include "core/text.h"
#include "ui/macro_editor/menu_look.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(const std::wstring& text) {
    return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

COLORREF colourOf(const MenuColour& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

HMENU makeMenu(const std::vector<MenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    for (const MenuItem& item : items) {
        const std::wstring text = widen(item.text);
        if (item.id == -1) {
            if (HMENU submenu = makeMenu(item.items)) {
                AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                            text.c_str());
            }
        } else if (item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), text.c_str());
        }
    }
    return menu;
}

std::wstring itemText(HMENU menu, int position) {
    const int length = GetMenuStringW(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied =
        GetMenuStringW(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

const CKelMenu::ItemRecord* recordOf(ULONG_PTR itemData) {
    return reinterpret_cast<const CKelMenu::ItemRecord*>(itemData);
}

void fillRect(HDC dc, const RECT& rect, const MenuColour& colour) {
    if (HBRUSH brush = CreateSolidBrush(colourOf(colour))) {
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
}

// The selected look: a frame in the DC's own pen and brush, and inside it
// the gradient, one line at a time from the top.
void drawSelection(HDC dc, RECT rect) {
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    InflateRect(&rect, -kMenuLook.selectionFrame, -kMenuLook.selectionFrame);
    const LONG height = rect.bottom - rect.top;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        HPEN pen = CreatePen(PS_SOLID, 1, colourOf(selectionLineColour(y - rect.top, height)));
        if (pen == nullptr) {
            continue;
        }
        const HGDIOBJ before = SelectObject(dc, pen);
        MoveToEx(dc, rect.left, y, nullptr);
        LineTo(dc, rect.right, y);
        SelectObject(dc, before);
        DeleteObject(pen);
    }
}

void drawItem(const DRAWITEMSTRUCT& item, const CKelMenu::ItemRecord& record) {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const int savedState = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourOf(kMenuLook.text));
    if (record.id == 0) {
        rect.left += deviceCoordinate(kMenuLook.separatorIndent, windowScale(nullptr));
        // The 3-D frame: top and left in one colour, bottom and right in the other.
        const LONG width = rect.right - rect.left;
        const LONG height = rect.bottom - rect.top;
        const auto edge = [dc](LONG x, LONG y, LONG w, LONG h, const MenuColour& colour) {
            const RECT line{x, y, x + w, y + h};
            fillRect(dc, line, colour);
        };
        if (width > 0 && height > 0) {
            edge(rect.left, rect.top, width - 1, 1, kMenuLook.separatorTopLeft);
            edge(rect.left, rect.top, 1, height - 1, kMenuLook.separatorTopLeft);
            edge(rect.right - 1, rect.top, 1, height, kMenuLook.separatorBottomRight);
            edge(rect.left, rect.bottom - 1, width, 1, kMenuLook.separatorBottomRight);
        }
        RestoreDC(dc, savedState);
        return;
    }
    if ((item.itemState & ODS_SELECTED) != 0) {
        drawSelection(dc, rect);
    } else {
        fillRect(dc, rect, kMenuLook.background);
    }
    RECT textRect = item.rcItem;
    textRect.left += deviceCoordinate(kMenuLook.textIndent, windowScale(nullptr));
    std::wstring text = record.text;
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RestoreDC(dc, savedState);
}

}  // namespace

CKelMenu::~CKelMenu() {
    destroy();
}

void CKelMenu::destroy() {
    if (menu_ != nullptr) {
        DestroyMenu(menu_);
        menu_ = nullptr;
    }
    records_.clear();
}

bool CKelMenu::load(const std::vector<MenuItem>& items) {
    destroy();
    menu_ = makeMenu(items);
    if (menu_ == nullptr) {
        return false;
    }
    buildOwnerDrawn(menu_);
    return true;
}

void CKelMenu::buildOwnerDrawn(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
            continue;
        }
        ItemRecord record;
        if ((info.fType & MFT_SEPARATOR) != 0) {
            record.id = 0;
        } else {
            record.text = itemText(menu, position);
            record.id = info.hSubMenu != nullptr ? -1 : static_cast<std::int32_t>(info.wID);
        }
        ItemRecord& stored = records_.emplace_back(std::move(record));
        // Only the type and the data change: the id and the submenu stay.
        MENUITEMINFOW drawn{};
        drawn.cbSize = sizeof drawn;
        drawn.fMask = MIIM_FTYPE | MIIM_DATA;
        drawn.fType = MFT_OWNERDRAW;
        drawn.dwItemData = reinterpret_cast<ULONG_PTR>(&stored);
        SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &drawn);
        if (info.hSubMenu != nullptr) {
            buildOwnerDrawn(info.hSubMenu);
        }
    }
}

bool CKelMenu::handleMenuItemMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (wParam != 0 || lParam == 0) {
        return false;
    }
    if (message == WM_MEASUREITEM) {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        const ItemRecord* record = recordOf(item.itemData);
        if (item.CtlType != ODT_MENU || record == nullptr) {
            return false;
        }
        // The look's sizes are logical: at the system's DPI, as the menu's
        // font is.
        const double scale = windowScale(nullptr);
        const MenuItemSize size = menuItemSize(narrow(record->text), record->id == 0);
        item.itemWidth = static_cast<UINT>(deviceCoordinate(size.width, scale));
        item.itemHeight = static_cast<UINT>(deviceCoordinate(size.height, scale));
        result = TRUE;
        return true;
    }
    if (message == WM_DRAWITEM) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const ItemRecord* record = recordOf(item.itemData);
        if (item.CtlType != ODT_MENU || record == nullptr) {
            return false;
        }
        drawItem(item, *record);
        result = TRUE;
        return true;
    }
    return false;
}

}  // namespace tarvik
