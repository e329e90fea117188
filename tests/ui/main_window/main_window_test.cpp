// The main window's pages, painting and pointer handling, driven as a front
// end drives it.
#include <chrono>
#include <fstream>

#include "core/user_texts.h"
#include "tests/ui/main_window/window_fixture.h"
#include "ui/main_window/hit_test.h"
#include "ui/skin/device_scale.h"

namespace tarvik::testing {
namespace {

using namespace std::chrono_literals;
namespace sf = skin_file;

// ---------------------------------------------------------------- frame looks

struct FrameCase {
    const char* name;
    Page page;
    int curConfig;
    UiLanguage language;
    std::int32_t hover;  // frame entry under the pointer, or NoEntry
    bool held;
    std::int32_t entry;  // the entry looked at
    const char* look;    // "over", "down" or "" for the normal look
};

class FrameLooks : public WindowTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameLooks, FollowTheFirstRuleThatApplies) {
    const FrameCase& c = GetParam();
    program.store().setCurConfig(c.curConfig);
    program.languageShown = c.language;
    window();
    if (c.page == Page::Advanced) {
        click(mainEntry(main_entry::kAdvancedTab));
    } else if (c.page == Page::Colour) {
        click(mainEntry(main_entry::kColourTab));
    }
    if (c.hover != NoEntry) {
        c.held ? pressOn(mainEntry(c.hover)) : moveTo(mainEntry(c.hover));
    } else {
        const auto [x, y] = emptySpot();
        window().pointerMoved(x, y);
    }
    const RecordingCanvas canvas = paint();
    const std::string_view page = c.page == Page::Main       ? "main"
                                  : c.page == Page::Advanced ? "advanced"
                                                             : "color";
    const auto copies = canvas.copiesAt(rectOf(mainEntry(c.entry)));
    if (std::string_view(c.look).empty()) {
        EXPECT_TRUE(copies.empty()) << c.name;
    } else {
        ASSERT_FALSE(copies.empty()) << c.name;
        // The frame looks are drawn last of all copies.
        EXPECT_EQ(copies.back().substr(0, page.size()), page) << c.name;
        EXPECT_NE(copies.back().find(c.look), std::string::npos) << c.name << ": " << copies.back();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FrameLooks,
    ::testing::Values(
        FrameCase{"current configuration", Page::Main, 3, UiLanguage::English, NoEntry, false, 6,
                  "down"},
        FrameCase{"current configuration under the pointer", Page::Advanced, 3, UiLanguage::English,
                  6, false, 6, "down"},
        FrameCase{"other configuration", Page::Main, 3, UiLanguage::English, NoEntry, false, 5, ""},
        FrameCase{"hovered button", Page::Main, 1, UiLanguage::English, 15, false, 15, "over"},
        FrameCase{"held button", Page::Colour, 1, UiLanguage::English, 15, true, 15, "down"},
        FrameCase{"tab of the page", Page::Advanced, 1, UiLanguage::English, NoEntry, false, 10,
                  "down"},
        FrameCase{"tab under the pointer", Page::Main, 1, UiLanguage::English, 9, false, 9, "over"},
        FrameCase{"tab held", Page::Main, 1, UiLanguage::English, 9, true, 9, "down"},
        FrameCase{"other tab", Page::Main, 1, UiLanguage::English, NoEntry, false, 10, ""},
        FrameCase{"English", Page::Colour, 1, UiLanguage::English, NoEntry, false, 18, "down"},
        FrameCase{"not Chinese", Page::Main, 1, UiLanguage::English, NoEntry, false, 17, ""},
        FrameCase{"Chinese", Page::Advanced, 1, UiLanguage::Chinese, NoEntry, false, 17, "down"},
        FrameCase{"plain button", Page::Main, 1, UiLanguage::English, NoEntry, false, 16, ""}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// ---------------------------------------------------------------- hit tests

TEST_F(WindowTest, HoverTakesTheLowestEntryAndLeavesRightAndBottomEdgesOut) {
    const SkinEntry& write = mainEntry(main_entry::kWrite);
    struct Case {
        std::int32_t x, y, hover;
    } cases[] = {
        {write.x, write.y, main_entry::kWrite},
        {write.x + write.width - 1, write.y + write.height - 1, main_entry::kWrite},
        {write.x + write.width, write.y, NoEntry},
        {write.x, write.y + write.height, NoEntry},
        {write.x - 1, write.y, NoEntry},
    };
    window();
    for (const Case& c : cases) {
        window().pointerMoved(c.x, c.y);
        EXPECT_EQ(window().state().mainHover, c.hover) << c.x << "," << c.y;
    }
}

TEST(HitTest, TakesTheLowestNumberedEntryUpToTheLastIndex) {
    SkinLayout<4> layout;
    layout[0] = {0, 0, 10, 10, ""};
    layout[1] = {0, 0, 100, 100, ""};  // covers entry 0
    layout[2] = {50, 50, 0, 10, ""};   // no width: never hit
    layout[3] = {40, 40, 20, 20, ""};
    EXPECT_EQ(HitTest(5, 5, layout, 3), 0);
    EXPECT_EQ(HitTest(10, 5, layout, 3), 1);
    EXPECT_EQ(HitTest(50, 50, layout, 3), 1);
    EXPECT_EQ(HitTest(100, 5, layout, 3), NoEntry);
    EXPECT_EQ(HitTest(50, 50, layout, 0), NoEntry);
    EXPECT_EQ(HitTest(5, 5, layout, 200), 0);  // a last index beyond the layout stops at its end
}

TEST_F(WindowTest, TheMainPageHitTestsUpToTheFirstMouseHighlightOnly) {
    window();
    moveTo(mainEntry(90));
    EXPECT_EQ(window().state().mainHover, 90);
    moveTo(mainEntry(91));
    EXPECT_EQ(window().state().mainHover, NoEntry);
    // Other pages hit-test only the frame of the main layout.
    click(mainEntry(main_entry::kColourTab));
    moveTo(mainEntry(90));
    EXPECT_EQ(window().state().mainHover, NoEntry);
}

TEST_F(WindowTest, MovingWithinAnEntryAsksNoRepaintAndMovingToAnotherAsksOne) {
    const SkinEntry& write = mainEntry(main_entry::kWrite);
    window().pointerMoved(write.x + 1, write.y + 1);
    const int before = host.repaints;
    window().pointerMoved(write.x + 2, write.y + 2);
    EXPECT_EQ(host.repaints, before);
    moveTo(mainEntry(main_entry::kRevert));
    EXPECT_EQ(host.repaints, before + 1);
}

// ---------------------------------------------------------------- presses

TEST_F(WindowTest, TabsActOnThePressAndFrameButtonsOnTheRelease) {
    pressOn(mainEntry(main_entry::kColourTab));
    EXPECT_EQ(window().state().currentPage, Page::Colour);
    EXPECT_TRUE(window().state().buttonHeld);

    pressOn(mainEntry(main_entry::kWrite));
    EXPECT_TRUE(program.operations.empty());
    releaseOn(mainEntry(main_entry::kWrite));
    EXPECT_EQ(program.operations, std::vector<std::string>{"send"});
    EXPECT_FALSE(window().state().buttonHeld);
}

TEST_F(WindowTest, TheReleaseActsOnTheEntryItEndsOn) {
    pressOn(mainEntry(5));
    releaseOn(mainEntry(main_entry::kWrite));
    pressOn(mainEntry(5));
    releaseOn(mainEntry(5));
    EXPECT_EQ(program.operations, (std::vector<std::string>{"send", "select 2"}));
}

TEST_F(WindowTest, FrameButtonsCallTheirOperations) {
    struct Case {
        std::int32_t entry;
        std::vector<std::string> operations;
        std::vector<std::string> calls;
    } cases[] = {
        {main_entry::kRevert, {"revert"}, {"tray"}},
        {main_entry::kFirstConfiguration + 4, {"select 5"}, {}},
        {main_entry::kFactoryReset, {"reset"}, {}},
        {main_entry::kMinimise, {}, {"minimise"}},
        {main_entry::kCloseToTray, {}, {"tray"}},
        {main_entry::kFrameArea, {}, {}},
        {main_entry::kChinese, {"language chinese"}, {}},
        {main_entry::kEnglish, {"language english"}, {}},
    };
    window();
    for (const Case& c : cases) {
        program.operations.clear();
        host.calls.clear();
        click(mainEntry(c.entry));
        EXPECT_EQ(program.operations, c.operations) << c.entry;
        EXPECT_EQ(host.calls, c.calls) << c.entry;
    }
    click(mainEntry(main_entry::kWebSite));
    EXPECT_EQ(launcher.requests(), std::vector<std::string>{"web https://example.com/mouse"});
}

// The web-site button never does nothing in silence: the status line says why
// no page opened, until the next press.
TEST_F(WindowTest, TheWebSiteButtonSaysWhyNoPageOpened) {
    struct Case {
        const char* address;
        bool opens;
        UiLanguage language;
        const char* status;
    };
    const Case cases[] = {
        {"https://example.com/mouse", true, UiLanguage::English, "OK,driver is working..."},
        {"https://example.com/mouse", false, UiLanguage::English,
         "No program here opens https://example.com/mouse"},
        {"https://example.com/mouse", false, UiLanguage::Chinese,
         "本机没有可打开 https://example.com/mouse 的程序"},
        {"", true, UiLanguage::English, "No web address is set"},
        {"", true, UiLanguage::Chinese, "未设置网址"},
    };
    program.driver.driverWorking = true;
    const auto status = [&] {
        const RecordingCanvas canvas = paint();
        const TextCall* text = canvas.textIn(rectOf(mainEntry(main_entry::kStatusLine)));
        return text ? text->text : std::string();
    };
    for (const Case& c : cases) {
        window_.reset();
        webAddress = c.address;
        launcher.opensWebAddresses = c.opens;
        program.languageShown = c.language;
        click(mainEntry(main_entry::kWebSite));
        EXPECT_EQ(status(), c.status) << c.address << " " << c.opens;
        pressOn(mainEntry(main_entry::kFrameArea));
        EXPECT_EQ(status(),
                  c.language == UiLanguage::English ? "OK,driver is working..." : "驱动运行中...")
            << "the next press clears it";
    }
    EXPECT_EQ(launcher.requests(), std::vector<std::string>(3, "web https://example.com/mouse"))
        << "without an address nothing is started";
}

TEST_F(WindowTest, HidingWithoutATrayMinimisesInstead) {
    host.trayAvailable = false;
    click(mainEntry(main_entry::kCloseToTray));
    click(mainEntry(main_entry::kRevert));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tray", "minimise", "tray", "minimise"}));
    EXPECT_EQ(window().state().mainHover, NoEntry);
}

TEST_F(WindowTest, AFailedOperationShowsItsMessage) {
    program.nextResult = OperationResult::failed("cannot write config.ini");
    click(mainEntry(main_entry::kWrite));
    EXPECT_EQ(host.messages, std::vector<std::string>{"cannot write config.ini"});
    click(mainEntry(main_entry::kWrite));
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(WindowTest, ImportAndExportAskForAFileAndDoNothingWhenCancelled) {
    click(mainEntry(main_entry::kImportConfiguration));
    click(mainEntry(main_entry::kExportConfiguration));
    EXPECT_TRUE(program.operations.empty());
    ASSERT_EQ(host.fileRequests.size(), 2u);
    EXPECT_EQ(host.fileRequests[0].mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(host.fileRequests[1].mode, FileDialogRequest::Mode::Save);
    EXPECT_TRUE(host.fileRequests[1].confirmOverwrite);
    EXPECT_EQ(host.fileRequests[1].folder, folder.path());

    host.chosenFile = folder.path() / "mine.ini";
    click(mainEntry(main_entry::kImportConfiguration));
    click(mainEntry(main_entry::kExportConfiguration));
    EXPECT_EQ(program.operations, (std::vector<std::string>{"import mine.ini", "export mine.ini"}));
}

// ---------------------------------------------------------------- drag

TEST_F(WindowTest, APressOnNoEntryDragsAndLeavesNoPressedLook) {
    window();
    const auto [x, y] = emptySpot();
    for (const SkinEntry* tab :
         {&mainEntry(main_entry::kMainTab), &mainEntry(main_entry::kAdvancedTab),
          &mainEntry(main_entry::kColourTab)}) {
        click(*tab);
        host.calls.clear();
        window().pointerMoved(x, y);
        window().buttonPressed(x, y);
        EXPECT_EQ(host.calls, std::vector<std::string>{"drag"});
        EXPECT_FALSE(window().state().buttonHeld);
    }
}

TEST_F(WindowTest, ADragFromAHiddenPagesEntryLeavesNoPressedLook) {
    // On the main page a spot on an entry of the colour or advanced layout
    // but on no hot main entry is held and dragged at once; the system then
    // takes the release.
    window();
    const auto& layouts = window().layouts();
    std::optional<std::pair<std::int32_t, std::int32_t>> spot;
    for (std::int32_t y = 0; y < kImageHeight && !spot; y += 2) {
        for (std::int32_t x = 0; x < kImageWidth && !spot; x += 2) {
            if (HitTest(x, y, layouts.mainLayout, main_entry::kLastHotEntry) == NoEntry &&
                (HitTest(x, y, layouts.colourLayout, colour_entry::kLastHotEntry) != NoEntry ||
                 HitTest(x, y, layouts.advancedLayout, advanced_entry::kLastHotEntry) != NoEntry)) {
                spot = std::pair{x, y};
            }
        }
    }
    ASSERT_TRUE(spot.has_value());
    window().pointerMoved(spot->first, spot->second);
    window().buttonPressed(spot->first, spot->second);
    EXPECT_EQ(host.calls, std::vector<std::string>{"drag"});
    EXPECT_FALSE(window().state().buttonHeld);
}

TEST_F(WindowTest, AHotAreaWithoutActionNeitherActsNorDrags) {
    click(mainEntry(main_entry::kAdvancedTab));
    host.calls.clear();
    const DeviceSettings settingsBefore = settings();
    pressOn(advancedEntry(28));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(window().state().buttonHeld);
    EXPECT_EQ(settings(), settingsBefore);
}

// The window has no system menu on every desktop: a right click on its
// background (where a press moves it) opens its own menu, on every page; on
// an entry, the entry's page behaviour is left alone and no menu opens.
TEST_F(WindowTest, ARightClickOnTheBackgroundOpensTheWindowMenuAndOnAnEntryNot) {
    window();
    const auto [x, y] = emptySpot();
    for (const SkinEntry* tab :
         {&mainEntry(main_entry::kMainTab), &mainEntry(main_entry::kAdvancedTab),
          &mainEntry(main_entry::kColourTab)}) {
        click(*tab);
        host.calls.clear();
        window().secondaryButtonReleased(x, y);
        EXPECT_EQ(host.calls, std::vector<std::string>{"window menu"});
        host.calls.clear();
        const auto [tabX, tabY] = centreOf(*tab);
        window().secondaryButtonReleased(tabX, tabY);
        EXPECT_TRUE(host.calls.empty());
    }
    click(mainEntry(main_entry::kMainTab));
    host.calls.clear();
    const auto [labelX, labelY] = centreOf(mainEntry(main_entry::kFirstFunctionLabel));
    window().secondaryButtonReleased(labelX, labelY);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(program.operations.empty());
}

TEST_F(WindowTest, ALostReleaseClearsThePressedLook) {
    pressOn(mainEntry(main_entry::kWrite));
    ASSERT_TRUE(window().state().buttonHeld);
    window().pointerReleaseLost();
    EXPECT_FALSE(window().state().buttonHeld);
    EXPECT_EQ(paint().copiesAt(rectOf(mainEntry(main_entry::kWrite))).back(), sf::kMainOver);
    EXPECT_TRUE(program.operations.empty());
}

// ---------------------------------------------------------------- setting controls

TEST_F(WindowTest, MainPageControlsChangeTheRecordInMemory) {
    settings().dpiEnabled = {1, 1, 1, 1};
    settings().dpiLevel = 0;
    click(mainEntry(42));
    EXPECT_EQ(settings().wheelStatus, 1);
    click(mainEntry(73));
    EXPECT_EQ(settings().dpiValue[2], 3);
    EXPECT_EQ(dpiKnob(settings(), 2), 73);
    click(mainEntry(47));
    EXPECT_EQ(settings().dpiEnabled[1], 0);
    click(mainEntry(55));
    EXPECT_EQ(settings().dpiLevel, 0);  // a disabled level cannot be made current
    click(mainEntry(56));
    EXPECT_EQ(settings().dpiLevel, 2);
    // The knob of level 2 is drawn at its new mark, from the slider image.
    EXPECT_EQ(paint().copiesAt(rectOf(mainEntry(73))), only(sf::kDpiSlider));
    EXPECT_TRUE(program.operations.empty());
}

TEST_F(WindowTest, AdvancedPageControlsChangeTheRecordInMemory) {
    click(mainEntry(main_entry::kAdvancedTab));
    settings().macroMode = 0;
    settings().fireTime = 300;
    click(advancedEntry(advanced_entry::kMacroMode));
    EXPECT_EQ(settings().macroMode, 1);
    click(advancedEntry(advanced_entry::kFirstPointerSpeed + 7));
    EXPECT_EQ(settings().pointerSpeed, 7);
    click(advancedEntry(advanced_entry::kFirstWheelSpeed + 9));
    EXPECT_EQ(settings().wheelSpeed, 9);
    click(advancedEntry(advanced_entry::kFireTimeUp));
    EXPECT_EQ(settings().fireTime, 300);
    const SkinEntry& bar = advancedEntry(advanced_entry::kFireTimeBar);
    window().pointerMoved(bar.x + bar.width / 2, bar.y + 1);
    window().buttonPressed(bar.x + bar.width / 2, bar.y + 1);
    EXPECT_EQ(settings().fireTime, 150);
    window().pointerMoved(bar.x, bar.y);
    window().buttonPressed(bar.x, bar.y);
    EXPECT_EQ(settings().fireTime, 0);
    click(advancedEntry(advanced_entry::kFireTimeDown));
    EXPECT_EQ(settings().fireTime, 0);
    click(advancedEntry(advanced_entry::kFireTimeUp));
    EXPECT_EQ(settings().fireTime, 1);
}

TEST_F(WindowTest, TheColourPageSetsTheLedMode) {
    click(mainEntry(main_entry::kColourTab));
    for (std::int32_t mode : {3, 0, 2}) {
        click(colourEntry(mode));
        EXPECT_EQ(settings().ledMode, mode);
    }
}

TEST_F(WindowTest, TheFireTimeBarIsLitInProportion) {
    click(mainEntry(main_entry::kAdvancedTab));
    const SkinEntry& bar = advancedEntry(advanced_entry::kFireTimeBar);
    for (const auto& [time, width] : {std::pair{0, 0}, std::pair{150, bar.width / 2},
                                      std::pair{300, bar.width}, std::pair{1, bar.width / 300}}) {
        settings().fireTime = time;
        const auto copies = paint().copiesAt({bar.x, bar.y, width, bar.height});
        EXPECT_EQ(copies, width == 0 ? std::vector<std::string>{} : only(sf::kAdvancedDown))
            << time;
    }
}

TEST_F(WindowTest, TheMousePictureShowsTheHoveredButtonOrTheBlinkingActivationButton) {
    program.driver.driverWorking = false;
    program.driver.activationButton = 6;
    window();
    const CanvasRect button6 = rectOf(mainEntry(95));
    const CanvasRect button3 = rectOf(mainEntry(92));
    ASSERT_TRUE(window().activationPromptVisible());
    EXPECT_EQ(paint().copiesAt(button6), only(sf::kMainOver));
    host.advance(500ms);
    EXPECT_EQ(paint().copiesAt(button6), only(sf::kMainDown));
    moveTo(mainEntry(main_entry::kFirstFunctionLabel + 2));
    const RecordingCanvas hovered = paint();
    EXPECT_TRUE(hovered.copiesAt(button6).empty());
    EXPECT_EQ(hovered.copiesAt(button3), only(sf::kMainOver));
}

// ---------------------------------------------------------------- texts

TEST_F(WindowTest, TheStatusLineTellsTheDriverState) {
    struct Case {
        UiLanguage language;
        bool working;
        bool shown;  // the blinking number
        std::string text;
    } cases[] = {
        {UiLanguage::English, true, true, "OK,driver is working..."},
        {UiLanguage::English, false, true, "Configuration done,click key [6] to start driver"},
        {UiLanguage::English, false, false, "Configuration done,click key [ ] to start driver"},
        {UiLanguage::Chinese, true, true, "驱动运行中..."},
        {UiLanguage::Chinese, false, true, "配置完成，请点击鼠标第[6]键运行驱动"},
        {UiLanguage::Chinese, false, false, "配置完成，请点击鼠标第[ ]键运行驱动"},
    };
    for (const Case& c : cases) {
        window_.reset();
        program.languageShown = c.language;
        program.driver.driverWorking = c.working;
        program.driver.activationButton = 6;
        window();
        if (!c.shown) {
            host.advance(500ms);
        }
        const RecordingCanvas canvas = paint();
        const TextCall* status = canvas.textIn(rectOf(mainEntry(main_entry::kStatusLine)));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text, c.text);
        EXPECT_EQ(status->colour, (TextColour{255, 255, 0}));
        EXPECT_EQ(canvas.fonts.back(),
                  c.language == UiLanguage::English ? TextFont::English : TextFont::Chinese);
    }
}

// Only while a recording takes the window's own keys does the status line say
// so; a recording with the whole desktop's keys, or none, leaves it alone.
TEST_F(WindowTest, TheStatusLineSaysWhenOnlyTheWindowsKeysAreRecorded) {
    program.driver.driverWorking = true;
    const auto status = [&] {
        const RecordingCanvas canvas = paint();
        const TextCall* text = canvas.textIn(rectOf(mainEntry(main_entry::kStatusLine)));
        return text ? text->text : std::string();
    };
    window().setOwnWindowRecording(true);
    EXPECT_EQ(status(), "OK,driver is working...") << "no recording runs";
    program.macros().setRecording(true);
    EXPECT_EQ(status(), "Recording keys typed into this window only");
    program.languageShown = UiLanguage::Chinese;
    EXPECT_EQ(status(), "仅录制在本窗口中输入的按键");
    program.languageShown = UiLanguage::English;
    window().setOwnWindowRecording(false);
    EXPECT_EQ(status(), "OK,driver is working...");
}

// A problem the program keeps (changes not saved, no macros) takes the
// working text's place; the activation prompt still comes first.
TEST_F(WindowTest, TheStatusLineNamesAProblemInsteadOfWorking) {
    program.statusText = "Changes cannot be saved to config.ini";
    program.driver.activationButton = 6;
    const auto status = [&] {
        const RecordingCanvas canvas = paint();
        const TextCall* text = canvas.textIn(rectOf(mainEntry(main_entry::kStatusLine)));
        return text ? text->text : std::string();
    };
    program.driver.driverWorking = true;
    EXPECT_EQ(status(), "Changes cannot be saved to config.ini");
    program.driver.driverWorking = false;
    EXPECT_EQ(status(), "Configuration done,click key [6] to start driver");
    program.driver.driverWorking = true;
    program.statusText.clear();
    EXPECT_EQ(status(), "OK,driver is working...");
}

// Notices are told once, together; a failure the notices tell is not told
// again as a message of its own.
TEST_F(WindowTest, NoticesAreToldOnceAndNotAgainByTheOperationThatMetThem) {
    window();
    program.notices = {"config.ini is read-only", "no macro file Macro_EN.dat"};
    window().tellNotices();
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"config.ini is read-only\n\nno macro file Macro_EN.dat"});
    window().tellNotices();
    EXPECT_EQ(host.messages.size(), 1u);

    // Apply, first with a new notice, then with the same problem again.
    program.nextResult = OperationResult::failed("not saved");
    program.nextResult.noticed = true;
    program.notices = {"not saved"};
    click(mainEntry(main_entry::kWrite));
    program.nextResult = OperationResult::failed("not saved");
    program.nextResult.noticed = true;
    click(mainEntry(main_entry::kWrite));
    EXPECT_EQ(program.operations, (std::vector<std::string>{"send", "send"}));
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages.back(), "not saved");
    // Any other failure is told as before.
    program.nextResult = OperationResult::failed("the mouse took 3 of 11 reports");
    click(mainEntry(main_entry::kWrite));
    EXPECT_EQ(host.messages.back(), "the mouse took 3 of 11 reports");
}

// A speed the desktop does not take is said once, under its row of steps, in
// the language shown; nothing is said of one it takes, nor on other pages.
TEST_F(WindowTest, ASpeedTheDesktopDoesNotTakeIsSaidOnceUnderItsRow) {
    program.limits = {DesktopLimit::MouseNotLibinput, DesktopLimit::NoWheelSetting};
    window();
    const auto notes = [&] {
        std::vector<TextCall> found;
        for (const TextCall& text : paint().texts) {
            if (text.text.find("pplied") != std::string::npos ||
                text.text.find("未应用") != std::string::npos) {
                found.push_back(text);
            }
        }
        return found;
    };
    EXPECT_TRUE(notes().empty()) << "the main page has no speeds";

    click(mainEntry(main_entry::kAdvancedTab));
    const auto under = [&](const TextCall& note, std::int32_t firstStep) {
        const SkinEntry& first = advancedEntry(firstStep);
        const SkinEntry& last = advancedEntry(firstStep + 9);
        return note.clip.y >= first.y + first.height && note.clip.x >= first.x &&
               note.clip.x + note.clip.width <= last.x + last.width;
    };
    auto shown = notes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Not applied: no libinput device of the mouse");
    EXPECT_TRUE(under(shown[0], advanced_entry::kFirstPointerSpeed));
    EXPECT_EQ(shown[1].text, "Not applied: the desktop has no such setting");
    EXPECT_TRUE(under(shown[1], advanced_entry::kFirstWheelSpeed));
    EXPECT_FALSE(under(shown[1], advanced_entry::kFirstPointerSpeed) &&
                 shown[1].clip.y < advancedEntry(advanced_entry::kFirstWheelSpeed).y);

    program.languageShown = UiLanguage::Chinese;
    shown = notes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "未应用：鼠标不由 libinput 驱动");

    program.limits = {DesktopLimit::NoLimit, DesktopLimit::Wayland};
    program.languageShown = UiLanguage::English;
    shown = notes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Not applied: set it in the desktop's settings");
    EXPECT_TRUE(under(shown[0], advanced_entry::kFirstWheelSpeed));
}

TEST_F(WindowTest, FunctionLabelsNameTheFunctionOrTheMacro) {
    program.macros().addMacro("zero");
    program.macros().addMacro("one");
    program.macros().addMacro("two");
    settings().buttonFunction = {1, 43, 0, 5, 4, 18, 17, 13};
    moveTo(mainEntry(main_entry::kFirstFunctionLabel + 3));
    const RecordingCanvas canvas = paint();
    const auto label = [&](int button) {
        return canvas.textIn(rectOf(mainEntry(main_entry::kFirstFunctionLabel + button - 1)));
    };
    ASSERT_NE(label(1), nullptr);
    EXPECT_EQ(label(1)->text, window().layouts().functionNameTable[0]);
    EXPECT_EQ(label(1)->x, mainEntry(main_entry::kFirstFunctionLabel).x + 5);
    EXPECT_EQ(label(1)->colour, (TextColour{255, 255, 255}));
    ASSERT_NE(label(2), nullptr);
    EXPECT_EQ(label(2)->text, "two");
    EXPECT_EQ(label(3), nullptr);
    ASSERT_NE(label(4), nullptr);
    EXPECT_EQ(label(4)->colour, (TextColour{0, 255, 0}));
}

TEST_F(WindowTest, DpiLevelLabelsAreRedWhenEnabledAndGreyWhenNot) {
    settings().dpiEnabled = {1, 0, 1, 1};
    const RecordingCanvas canvas = paint();
    const TextColour expected[] = {{255, 0, 0}, {128, 128, 128}, {255, 0, 0}, {255, 0, 0}};
    for (int level = 0; level < 4; ++level) {
        const TextCall* label =
            canvas.textIn(rectOf(mainEntry(main_entry::kFirstDpiLabel + level)));
        ASSERT_NE(label, nullptr) << level;
        EXPECT_EQ(label->colour, expected[level]) << level;
    }
}

TEST_F(WindowTest, PageTextsShowTheirValues) {
    settings().fireTime = 50;
    settings().dpiLevel = 1;
    settings().dpiValue[1] = 0;
    program.store().state().activeDpiValue[1] = 4;
    click(mainEntry(main_entry::kAdvancedTab));
    moveTo(advancedEntry(advanced_entry::kFireTimeUp));
    RecordingCanvas canvas = paint();
    EXPECT_EQ(canvas.textIn(rectOf(advancedEntry(advanced_entry::kFireTimeText)))->text, "50ms");
    EXPECT_EQ(canvas.textIn(rectOf(advancedEntry(advanced_entry::kRecord)))->text, "Record");
    EXPECT_EQ(canvas.textIn(rectOf(advancedEntry(advanced_entry::kDownCounter)))->text, "[↓]0");
    const TextCall* up = canvas.textIn(rectOf(advancedEntry(advanced_entry::kFireTimeUp)));
    if (up) {  // a label the skin may leave empty
        EXPECT_EQ(up->colour, (TextColour{255, 0, 0}));
    }
    program.macros().addMacro("m");
    program.macros().setRecording(true);
    window().setRecorderCounts(3, 2);
    canvas = paint();
    EXPECT_EQ(canvas.textIn(rectOf(advancedEntry(advanced_entry::kRecord)))->text, "Stop");
    EXPECT_EQ(canvas.textIn(rectOf(advancedEntry(advanced_entry::kUpCounter)))->text, "[↑]2");
    EXPECT_EQ(canvas.copiesAt(rectOf(advancedEntry(advanced_entry::kRecord))),
              only(sf::kAdvancedDown));

    click(mainEntry(main_entry::kColourTab));
    canvas = paint();
    EXPECT_EQ(canvas.textIn(rectOf(colourEntry(colour_entry::kDpiText)))->text, "2400");
}

TEST_F(WindowTest, EveryTextIsClippedToItsEntry) {
    for (const auto tab :
         {main_entry::kMainTab, main_entry::kAdvancedTab, main_entry::kColourTab}) {
        click(mainEntry(tab));
        const RecordingCanvas canvas = paint();
        ASSERT_FALSE(canvas.texts.empty());
        for (const TextCall& text : canvas.texts) {
            const auto& l = window().layouts();
            const auto isEntry = [&](const auto& layout) {
                return std::any_of(layout.begin(), layout.end(),
                                   [&](const SkinEntry& e) { return rectOf(e) == text.clip; });
            };
            EXPECT_TRUE(isEntry(l.mainLayout) || isEntry(l.advancedLayout) ||
                        isEntry(l.colourLayout))
                << text.text;
            EXPECT_GT(text.clip.width, 0) << text.text;
        }
    }
    // A label wider than its entry is drawn from x + 5 and cut to the entry.
    program.macros().addMacro("a long macro name..");
    settings().buttonFunction[0] = 41;
    click(mainEntry(main_entry::kMainTab));
    const SkinEntry& label = mainEntry(main_entry::kFirstFunctionLabel);
    const RecordingCanvas labelled = paint();
    const TextCall* text = labelled.textIn(rectOf(label));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "a long macro name..");
    EXPECT_EQ(text->x, label.x + 5);
}

// ---------------------------------------------------------------- images

TEST_F(WindowTest, EachPaintComposesThePageImageWithItsLooks) {
    click(mainEntry(main_entry::kColourTab));
    const RecordingCanvas canvas = paint();
    ASSERT_FALSE(canvas.copies.empty());
    EXPECT_EQ(canvas.copies.front().image, sf::kColourNormal);
    EXPECT_EQ(canvas.copies.front().rect, (CanvasRect{0, 0, kImageWidth, kImageHeight}));
}

// Keeps its pixels from one paint to the next, as the front ends' window
// images do. A text is a block whose pixels depend on what lies under them,
// so a text drawn over an old one without the page put back first shows.
class KeepingCanvas : public Canvas {
  public:
    KeepingCanvas(std::int32_t width, std::int32_t height, double scale, bool keeps)
        : scale_(scale), held_(keeps ? newCanvasTargetId() : 0) {
        image.width = deviceCoordinate(width, scale);
        image.height = deviceCoordinate(height, scale);
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    }
    double scale() const override { return scale_; }
    std::uint64_t heldPaint() const override { return held_; }
    void copyBlock(const DecodedImage& from, const CanvasRect& rect) override {
        copyPlacedBlock(from, 0, 0, rect);
    }
    void copyPlacedBlock(const DecodedImage& from, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override {
        const DeviceRect area = deviceRect(rect.x, rect.y, rect.width, rect.height, scale_);
        const std::int32_t left = deviceCoordinate(x, scale_);
        const std::int32_t top = deviceCoordinate(y, scale_);
        each(area, [&](std::int32_t px, std::int32_t py, std::uint32_t& pixel) {
            if (px >= left && py >= top && px - left < from.width && py - top < from.height) {
                pixel = from.pixel(px - left, py - top);
            }
        });
    }
    void setFont(TextFont font) override { font_ = font; }
    TextSize measureText(std::string_view utf8) override {
        return {8 * static_cast<std::int32_t>(utf8.size()), 16};
    }
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override {
        const std::uint32_t ink = static_cast<std::uint32_t>(std::hash<std::string_view>{}(utf8)) ^
                                  colour.red ^ (colour.green << 8) ^ (colour.blue << 16) ^
                                  (font_ == TextFont::Chinese ? 0x5A5A5Au : 0u);
        const DeviceRect box = deviceRect(x, y, measureText(utf8).width, 16, scale_);
        const DeviceRect cut = deviceRect(clip.x, clip.y, clip.width, clip.height, scale_);
        each(cut, [&](std::int32_t px, std::int32_t py, std::uint32_t& pixel) {
            if (px >= box.x && py >= box.y && px < box.x + box.width && py < box.y + box.height) {
                pixel = pixel * 31u + ink;
            }
        });
    }

    DecodedImage image;

  private:
    template <typename Visit>
    void each(const DeviceRect& area, Visit visit) {
        for (std::int32_t py = std::max(area.y, 0);
             py < std::min(area.y + area.height, image.height); ++py) {
            for (std::int32_t px = std::max(area.x, 0);
                 px < std::min(area.x + area.width, image.width); ++px) {
                visit(px, py, image.pixels[static_cast<std::size_t>(py) * image.width + px]);
            }
        }
    }
    double scale_;
    std::uint64_t held_;
    TextFont font_ = TextFont::English;
};

TEST_F(WindowTest, APaintOnACanvasThatKeptTheLastOneGivesTheSamePixelsAsAWholePaint) {
    // A smaller hover look leaves part of its entries to the page image.
    decoder.sizes[std::string(sf::kMainOver)] = {600, 400};
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        MainWindow& kept = window();
        MainWindow whole({program, decoder, host, launcher, webAddress});
        ASSERT_TRUE(whole.loadSkin());
        KeepingCanvas canvas(kImageWidth, kImageHeight, scale, true);
        const auto both = [&](auto event) {
            event(kept);
            event(whole);
        };
        const auto matches = [&](const char* step) {
            SCOPED_TRACE(step);
            kept.paint(canvas);
            KeepingCanvas fresh(kImageWidth, kImageHeight, scale, false);
            whole.paint(fresh);
            ASSERT_EQ(canvas.image.pixels, fresh.image.pixels);
        };
        const auto hover = [&](const SkinEntry& entry) {
            const auto [x, y] = centreOf(entry);
            both([&](MainWindow& w) { w.pointerMoved(x, y); });
        };
        matches("first paint");
        hover(mainEntry(main_entry::kFirstFunctionLabel));
        matches("a button label lit");
        hover(mainEntry(main_entry::kFirstFunctionLabel + 1));
        matches("the next label lit, the first one put back");
        settings().dpiLevel = 2;
        settings().dpiValue[1] = 4;
        matches("another DPI level and knob");
        hover(mainEntry(main_entry::kWrite));
        matches("a frame button lit");
        const auto [x, y] = centreOf(mainEntry(main_entry::kColourTab));
        both([&](MainWindow& w) {
            w.pointerMoved(x, y);
            w.buttonPressed(x, y);
            w.buttonReleased(x, y);
        });
        matches("the colour page");
        host.advance(1200ms);
        matches("the preview's next step");
        host.advance(1200ms);
        matches("and the one after");
        window_.reset();
    }
}

TEST_F(WindowTest, PageImagesAreDecodedOnceAndAgainWhenTheirFileChanges) {
    paint();
    const int first = decoder.decodes;
    paint();
    paint();
    EXPECT_EQ(decoder.decodes, first);
    std::ofstream(folder.path() / "skins" / sf::kMainOver) << "a larger image";
    paint();
    EXPECT_EQ(decoder.decodes, first + 1);
}

TEST_F(WindowTest, AMissingOrUndecodableImageDrawsNothing) {
    fs::remove(folder.path() / "skins" / sf::kMainOver);
    decoder.broken.insert(std::string(sf::kMainDown));
    moveTo(mainEntry(main_entry::kWrite));
    RecordingCanvas canvas = paint();
    // The page's hover look and the frame look both copy the entry.
    EXPECT_EQ(canvas.copiesAt(rectOf(mainEntry(main_entry::kWrite))),
              (std::vector<std::string>{"empty", "empty"}));
    EXPECT_EQ(canvas.copies.front().image, sf::kMainNormal);
    // It shows once the file is back.
    std::ofstream(folder.path() / "skins" / sf::kMainOver) << "image";
    canvas = paint();
    EXPECT_EQ(canvas.copiesAt(rectOf(mainEntry(main_entry::kWrite))),
              (std::vector<std::string>{"main_over.jpg", "main_over.jpg"}));
}

TEST_F(WindowTest, WithoutAMaskTheWindowIsTheMainImagesRectangle) {
    fs::remove(folder.path() / "skins" / sf::kMainMask);
    const WindowShape& shape = window().shape();
    EXPECT_EQ(shape.windowImageSize, (WindowImageSize{kImageWidth, kImageHeight}));
    EXPECT_TRUE(shape.windowShape.contains(0, 0));
    EXPECT_TRUE(shape.windowShape.contains(kImageWidth - 1, kImageHeight - 1));
    EXPECT_FALSE(shape.windowShape.contains(kImageWidth, 0));
}

TEST_F(WindowTest, WithoutMaskAndMainImageTheWindowCoversTheMainLayout) {
    fs::remove(folder.path() / "skins" / sf::kMainMask);
    fs::remove(folder.path() / "skins" / sf::kMainNormal);
    const WindowShape& shape = window().shape();
    const SkinEntry& write = mainEntry(main_entry::kWrite);  // the bottom-right button
    EXPECT_GE(shape.windowImageSize.width, write.x + write.width);
    EXPECT_GE(shape.windowImageSize.height, write.y + write.height);
    EXPECT_TRUE(shape.windowShape.contains(write.x, write.y));
}

// ---------------------------------------------------------------- layout numbers

TEST_F(WindowTest, AreasOutsideTheWindowAreCutToItBeforeAnythingIsSizedFromThem) {
    // What a layout file may hold: areas at the end of the 32-bit range, far
    // away, across the whole window, or partly in it. The Chinese layouts get
    // them, so that the pages can be opened with the English ones first.
    const std::string_view outlying[] = {
        "a,2147483647,2147483647,2147483647,2147483647,Far,",
        "b,2147483600,100,2147483647,40,Far,",
        "c,12000,12000,36,20,Far,",
        "d,-2147483648,-2147483648,2147483647,2147483647,Far,",
        "e,-100,-100,2147483647,2147483647,Across,",
        "f,1000,600,100,100,Edge,",
    };
    const auto fill = [&](LayoutFile file, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            setLayoutValue(file, "BUTTONPOS", static_cast<std::int32_t>(i),
                           outlying[i % std::size(outlying)], UiLanguage::Chinese);
        }
    };
    fill(LayoutFile::Main, kMainEntryCount);
    fill(LayoutFile::Colour, kColourEntryCount);
    fill(LayoutFile::Advanced, kAdvancedEntryCount);
    settings().fireTime = 300;
    const CanvasRect whole{0, 0, kImageWidth, kImageHeight};
    const auto inWindow = [&](const CanvasRect& rect) {
        return rect.width > 0 && rect.height > 0 && rect.x >= whole.x && rect.y >= whole.y &&
               rect.width <= whole.width - rect.x && rect.height <= whole.height - rect.y;
    };
    for (const auto tab :
         {main_entry::kMainTab, main_entry::kAdvancedTab, main_entry::kColourTab}) {
        window().switchLanguage(UiLanguage::English);
        click(mainEntry(tab));
        window().switchLanguage(UiLanguage::Chinese);
        ASSERT_EQ(mainEntry(0).text, "Far");
        // The knobs on every mark, one value after the other.
        for (std::uint8_t value = 0; value < 5; ++value) {
            SCOPED_TRACE("tab " + std::to_string(tab) + ", DPI value " + std::to_string(value));
            settings().dpiValue.fill(value);
            const RecordingCanvas canvas = paint();
            EXPECT_LE(canvas.largestImage, std::size_t{kImageWidth} * kImageHeight);
            for (const CopyCall& copy : canvas.copies) {
                EXPECT_TRUE(inWindow(copy.rect))
                    << copy.image << " at " << copy.rect.x << "," << copy.rect.y << " "
                    << copy.rect.width << "x" << copy.rect.height;
            }
            for (const TextCall& text : canvas.texts) {
                EXPECT_TRUE(inWindow(text.clip)) << text.text;
            }
        }
    }
}

TEST_F(WindowTest, MalformedLayoutValuesAskForOneOkPerFile) {
    for (std::int32_t key = 0; key < 40; ++key) {
        setLayoutValue(LayoutFile::Main, "BUTTONPOS", key, "e,1,1,1,1,T,,");
    }
    setLayoutValue(LayoutFile::Colour, "BUTTONPOS", 3, "e,1,1,1,1,T,,");
    window();
    ASSERT_EQ(host.messages.size(), 2u);
    for (const std::string& message : host.messages) {
        EXPECT_EQ(message.rfind("加载ini错误！", 0), 0u) << message;
    }
    EXPECT_NE(host.messages[0].find("skin_main_en.ini"), std::string::npos);
    EXPECT_NE(host.messages[1].find("skin_color_en.ini"), std::string::npos);
}

TEST_F(WindowTest, AMissingLayoutFileIsReportedAndStopsTheStart) {
    const fs::path colour = folder.path() / "skins" / "INI_EN" / "skin_color_en.ini";
    fs::remove(colour);
    MainWindow window({program, decoder, host, launcher, ""});
    EXPECT_FALSE(window.loadSkin());
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"找不到配置文件\nno layout file " + pathToUtf8(colour)});
}

}  // namespace
}  // namespace tarvik::testing
