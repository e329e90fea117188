// The owner-drawn menus of the Windows program: every item becomes an
// owner-drawn one carrying its record, and is measured and drawn from the
// look the Qt program's menus share.
#include "app/win32/kel_menu.h"

#include <gtest/gtest.h>

#include <functional>

#include "ui/macro_editor/menu_look.h"

namespace tarvik {
namespace {

COLORREF colourOf(const MenuColour& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// Walks every item of `menu` and of its submenus, depth first.
void forEachItem(HMENU menu, const std::function<void(HMENU, int)>& visit) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        visit(menu, position);
        if (HMENU sub = GetSubMenu(menu, position)) {
            forEachItem(sub, visit);
        }
    }
}

TEST(KelMenu, EveryItemOfTheContextMenuIsOwnerDrawnWithItsTextIdAndSubmenu) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        CKelMenu menu;
        ASSERT_TRUE(menu.load(eventListMenu(language)));
        // Two insert submenus of three buttons of two commands, and two commands.
        ASSERT_EQ(menu.records().size(), 2u + 6u + 12u + 2u);
        std::size_t next = 0;
        forEachItem(menu.handle(), [&](HMENU owner, int position) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID | MIIM_SUBMENU;
            ASSERT_TRUE(GetMenuItemInfoW(owner, static_cast<UINT>(position), TRUE, &info));
            EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u) << "item " << next;
            const auto* record = reinterpret_cast<const CKelMenu::ItemRecord*>(info.dwItemData);
            ASSERT_EQ(record, &menu.records()[next]);
            if (record->id == -1) {
                EXPECT_NE(info.hSubMenu, nullptr);
            } else {
                EXPECT_EQ(static_cast<std::int32_t>(info.wID), record->id);
            }
            ++next;
        });
        EXPECT_EQ(next, menu.records().size());
        const std::wstring first =
            language == UiLanguage::English ? L"Add Forward" : L"\u9879\u524D\u63D2\u5165    ";
        EXPECT_EQ(menu.records().front().text, first);
        EXPECT_EQ(menu.records().back().id, language == UiLanguage::English ? 32781 : 32836);
    }
}

TEST(KelMenu, ItemsAreMeasuredFromTheirTextAndOtherOwnerDrawnThingsAreLeftAlone) {
    CKelMenu menu;
    ASSERT_TRUE(menu.load({{"Show Window", 32801, {}}, {"", 0, {}}, {"关闭驱动", 32800, {}}}));
    const struct {
        std::size_t record;
        UINT width;
        UINT height;
    } cases[] = {{0, 88, 20}, {1, 0, 1}, {2, 32, 20}};
    for (const auto& c : cases) {
        MEASUREITEMSTRUCT item{};
        item.CtlType = ODT_MENU;
        item.itemData = reinterpret_cast<ULONG_PTR>(&menu.records()[c.record]);
        LRESULT result = 0;
        ASSERT_TRUE(CKelMenu::handleMenuItemMessage(WM_MEASUREITEM, 0,
                                                    reinterpret_cast<LPARAM>(&item), result));
        EXPECT_EQ(item.itemWidth, c.width) << c.record;
        EXPECT_EQ(item.itemHeight, c.height) << c.record;
    }
    MEASUREITEMSTRUCT row{};
    row.CtlType = ODT_LISTBOX;
    row.CtlID = 10002;
    row.itemData = reinterpret_cast<ULONG_PTR>(&menu.records()[0]);
    LRESULT result = 0;
    EXPECT_FALSE(CKelMenu::handleMenuItemMessage(WM_MEASUREITEM, 10002,
                                                 reinterpret_cast<LPARAM>(&row), result));
    EXPECT_FALSE(
        CKelMenu::handleMenuItemMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&row), result));
}

// A memory DC of one menu item's size, white to begin with.
class ItemSurface {
  public:
    ItemSurface(int width, int height) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        const RECT all{0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~ItemSurface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }

  private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

void draw(HDC dc, const CKelMenu::ItemRecord& record, RECT rect, bool selected) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_MENU;
    item.hDC = dc;
    item.rcItem = rect;
    item.itemState = selected ? ODS_SELECTED : 0;
    item.itemData = reinterpret_cast<ULONG_PTR>(&record);
    LRESULT result = 0;
    ASSERT_TRUE(
        CKelMenu::handleMenuItemMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item), result));
}

TEST(KelMenu, AnItemIsWhiteTextOnSeaBlueAndSelectedOnTheGradientInsideAFrame) {
    CKelMenu menu;
    ASSERT_TRUE(menu.load({{"MMMM", 32801, {}}}));
    const CKelMenu::ItemRecord& record = menu.records().front();
    const int width = 100;
    const int height = 20;

    ItemSurface plain(width, height);
    draw(plain.dc(), record, {0, 0, width, height}, false);
    EXPECT_EQ(plain.at(2, 1), colourOf(kMenuLook.background));
    EXPECT_EQ(plain.at(width - 1, height - 1), colourOf(kMenuLook.background));
    int white = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (plain.at(x, y) == colourOf(kMenuLook.text)) {
                EXPECT_GE(x, kMenuLook.textIndent) << "text left of its indent";
                ++white;
            }
        }
    }
    EXPECT_GT(white, 0) << "no text drawn";

    ItemSurface selected(width, height);
    draw(selected.dc(), record, {0, 0, width, height}, true);
    // The frame in the DC's pen (black), the gradient inside it.
    EXPECT_EQ(selected.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(selected.at(width - 1, height - 1), RGB(0, 0, 0));
    const int inner = height - 2;
    EXPECT_EQ(selected.at(width - 2, 1), colourOf(selectionLineColour(0, inner)));
    EXPECT_EQ(selected.at(width - 2, height - 2), colourOf(selectionLineColour(inner - 1, inner)));
    EXPECT_EQ(selected.at(1, height / 2), colourOf(selectionLineColour(height / 2 - 1, inner)));
}

TEST(KelMenu, ASeparatorIsAFrameIndentedFromTheLeftWithoutText) {
    CKelMenu menu;
    ASSERT_TRUE(menu.load({{"", 0, {}}}));
    ASSERT_EQ(menu.records().front().id, 0);
    ItemSurface surface(60, 3);
    draw(surface.dc(), menu.records().front(), {0, 0, 60, 3}, false);
    EXPECT_EQ(surface.at(kMenuLook.separatorIndent - 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(surface.at(kMenuLook.separatorIndent, 1), colourOf(kMenuLook.separatorTopLeft));
    EXPECT_EQ(surface.at(kMenuLook.separatorIndent + 5, 0), colourOf(kMenuLook.separatorTopLeft));
    EXPECT_EQ(surface.at(59, 1), colourOf(kMenuLook.separatorBottomRight));
    EXPECT_EQ(surface.at(kMenuLook.separatorIndent + 5, 2),
              colourOf(kMenuLook.separatorBottomRight));
}

}  // namespace
}  // namespace tarvik
