// The menus' look, shared by both programs: item sizes from the text and the
// selection's gradient.
#include "ui/macro_editor/menu_look.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(MenuLook, AnItemIsEightPixelsPerCharacterAndTwentyHighASeparatorOne) {
    const struct {
        std::string_view text;
        bool separator;
        MenuItemSize size;
    } cases[] = {
        {"Add Forward", false, {88, 20}},
        {"Down ", false, {40, 20}},         // the trailing space widens it
        {"项前插入    ", false, {64, 20}},  // a Chinese character is one character
        {"", false, {0, 20}},
        {"", true, {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuItemSize(c.text, c.separator), c.size) << c.text;
    }
}

TEST(MenuLook, TheSelectionGoesFromBlueTowardsCyanInWholeSteps) {
    // 18 lines (an item of 20 inside its frame): green steps by 255 / 18 = 14.
    EXPECT_EQ(selectionLineColour(0, 18), (MenuColour{0, 0, 255}));
    EXPECT_EQ(selectionLineColour(1, 18), (MenuColour{0, 14, 255}));
    EXPECT_EQ(selectionLineColour(17, 18), (MenuColour{0, 238, 255}));
    // 7 lines: 255 / 7 = 36.4, truncated.
    EXPECT_EQ(selectionLineColour(6, 7), (MenuColour{0, 216, 255}));
    // No lines to spread over: the top colour.
    EXPECT_EQ(selectionLineColour(0, 0), (MenuColour{0, 0, 255}));
}

}  // namespace
}  // namespace tarvik
