// The function popups, the left-click warning and the language switch of
// tarvik-mouse, clicked through XTest on an X server of its own: what is
// chosen reaches the mouse on Apply and the mouse's button does it.
#include "tests/app/qt/window_end_to_end.h"
#include "tests/support/x_input.h"

namespace tarvik {
namespace {

constexpr std::size_t kFirstFunctionLabel = 25;  // 25-32: buttons 1-8
constexpr std::size_t kChinese = 17;
constexpr std::int32_t kShortcutsRow = 10;
constexpr const char* kChineseTitle = "TARVIK宏编程电竞鼠标";

class PopupEndToEndTest : public WindowEndToEndTest {
  protected:
    void SetUp() override {
        WindowEndToEndTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        screen = std::make_unique<Screen>(xvfb.display());
        ASSERT_TRUE(screen->open());
        if (!screen->hasXTest()) {
            GTEST_SKIP() << "the X server has no XTest";
        }
    }

    // Clicks row `row` of a popup whose rows are `rowHeight` high.
    void clickRow(const Screen::Found& popup, std::int32_t row, std::int32_t rowHeight) {
        const int y = (row - 1) * rowHeight + rowHeight / 2;
        screen->moveTo(popup.window, popup.width / 2, y);
        screen->click(popup.window, popup.width / 2, y);
    }
    void clickEntry(Window window, const SkinEntry& entry) {
        const Point at = centreOf(entry);
        screen->click(window, at.x, at.y);
    }
    // The window's UTF-8 title (_NET_WM_NAME), as a desktop shows it.
    std::string titleOf(Window window) {
        Display* display = XOpenDisplay(xvfb.display().c_str());
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                               False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data) {
            XFree(data);
        }
        XCloseDisplay(display);
        return title;
    }

    std::unique_ptr<Screen> screen;
};

TEST_F(PopupEndToEndTest, CopyChosenForButtonTwoIsSentOnApplyAndTheButtonCopies) {
    auto shown = showWindow(*screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const SkinLayouts layout = layouts();
    const DecodedImage menuMask = skinImage(skin_file::kMenuMask);
    const DecodedImage subMenuMask = skinImage(skin_file::kSubMenuMask);
    ASSERT_FALSE(menuMask.empty());
    ASSERT_FALSE(subMenuMask.empty());

    clickEntry(window, layout.mainLayout[kFirstFunctionLabel + 1]);
    const auto menu = screen->waitForViewable("MainMenuDlg");
    ASSERT_TRUE(menu && menu->viewable) << "the first level did not open";
    // Under the label, as wide as the skin's menu.
    int x = 0, y = 0;
    Window child = 0;
    Display* display = XOpenDisplay(xvfb.display().c_str());
    XTranslateCoordinates(display, menu->window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    int windowX = 0, windowY = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &windowX, &windowY,
                          &child);
    XCloseDisplay(display);
    const SkinEntry& label = layout.mainLayout[kFirstFunctionLabel + 1];
    EXPECT_EQ(x, windowX + label.x);
    EXPECT_EQ(y, windowY + label.y + label.height);
    EXPECT_EQ(menu->width, menuMask.width);

    const std::int32_t rowHeight = menuMask.height / 10;
    screen->moveTo(menu->window, menu->width / 2, (kShortcutsRow - 1) * rowHeight + rowHeight / 2);
    const auto shortcuts = screen->waitForViewable("SubMenuDlg");
    ASSERT_TRUE(shortcuts && shortcuts->viewable) << "the second level did not open";
    clickRow(*shortcuts, 1, subMenuMask.height / 12);  // Copy, code 31
    const auto closed = screen->waitForViewable("MainMenuDlg", false);
    EXPECT_FALSE(closed && closed->viewable) << "the choice closes the popups";

    clickEntry(window, layout.mainLayout[kApply]);
    ASSERT_TRUE(mouse->waitForLine("feature 07 10 02 1F 00 00 00 00 00"));
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the rest of the send step";

    // The mouse's button 2 now copies, once the driver works.
    KeyWindow keys(xvfb.display());
    ASSERT_TRUE(keys.ready());
    mouse->send("release");
    bool copied = false;
    for (int attempt = 0; attempt < 10 && !copied; ++attempt) {
        mouse->send("press 2");
        copied = keys.waitForKeys(4, 1s);
    }
    ASSERT_TRUE(copied);
    EXPECT_EQ(keys.keys(),
              (std::vector<std::string>{"Control_L down", "c down", "c up", "Control_L up"}));
}

TEST_F(PopupEndToEndTest, TheWarningAsksBeforeTheOnlyLeftClickMovesAndCancelKeepsIt) {
    auto shown = showWindow(*screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const SkinLayouts layout = layouts();
    struct Messages final : SkinMessageSink {
        void showSkinMessage(std::string_view text) override { ADD_FAILURE() << text; }
    } messages;
    SkinLayouts warning;
    ASSERT_EQ(LoadWarningLayout(skins(), UiLanguage::English, warning, messages),
              LayoutLoad::Loaded);

    // The shipped configuration gives only button 1 the left click.
    clickEntry(window, layout.mainLayout[kFirstFunctionLabel]);
    const auto dialog = screen->waitForViewable("WarningDlg");
    ASSERT_TRUE(dialog && dialog->viewable) << "no warning";
    EXPECT_FALSE(screen->find("MainMenuDlg").value_or(Screen::Found{}).viewable);
    // The main window takes no click while it asks.
    clickEntry(window, layout.mainLayout[kAdvancedTab]);

    clickEntry(dialog->window, warning.warningLayout[1]);  // Cancel
    const auto gone = screen->waitForViewable("WarningDlg", false);
    EXPECT_FALSE(gone && gone->viewable);
    EXPECT_FALSE(screen->find("MainMenuDlg").value_or(Screen::Found{}).viewable);

    // Still on the main page, button 1 still the left click.
    clickEntry(window, layout.mainLayout[kApply]);
    EXPECT_TRUE(mouse->waitForLine("feature 07 10 01 01 00 00 00 00 00"));
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));

    // OK goes on to the popup.
    clickEntry(window, layout.mainLayout[kFirstFunctionLabel]);
    const auto again = screen->waitForViewable("WarningDlg");
    ASSERT_TRUE(again && again->viewable);
    clickEntry(again->window, warning.warningLayout[0]);
    const auto menu = screen->waitForViewable("MainMenuDlg");
    EXPECT_TRUE(menu && menu->viewable) << "OK opens the popup";
}

TEST_F(PopupEndToEndTest, TheChineseTitleShowsAndStaysAfterARestart) {
    auto shown = showWindow(*screen);
    ASSERT_TRUE(shown);
    clickEntry(shown->window.window, layouts().mainLayout[kChinese]);
    std::string title;
    for (int i = 0; i < 200 && title != kChineseTitle; ++i) {
        title = titleOf(shown->window.window);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(title, kChineseTitle);
    EXPECT_EQ(loadIniFileOrEmpty(folder.path() / "config.ini").read("Init", "VER_SEL", 8), "0");

    shown->program->signal(SIGTERM);
    ASSERT_EQ(shown->program->wait(10s), 0);
    ASSERT_TRUE(mouse->waitForLine(kShutdownReport));

    auto again = startWindow();
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));
    Window restarted = 0;
    for (int i = 0; i < 200 && !restarted; ++i) {
        restarted = screen->findClass("tarvik-mouse");
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(restarted, 0u);
    title.clear();
    for (int i = 0; i < 200 && title != kChineseTitle; ++i) {
        title = titleOf(restarted);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(title, kChineseTitle) << "the next start keeps the language";
    again->signal(SIGTERM);
    EXPECT_EQ(again->wait(10s), 0);
}

}  // namespace
}  // namespace tarvik
