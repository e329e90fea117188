// The function popups, the left-click warning and the language switch,
// driven as the front ends drive them: the main window's events, then the
// popups' own windows' events.
#include <fstream>

#include "core/user_texts.h"
#include "tests/ui/main_window/window_fixture.h"

namespace tarvik::testing {
namespace {

namespace sf = skin_file;

constexpr std::int32_t kMenuWidth = 160;
constexpr std::int32_t kRow = 30;  // both levels' row height
constexpr TextColour kRed{255, 0, 0};
constexpr TextColour kWhite{255, 255, 255};

class PopupTest : public WindowTest {
  protected:
    PopupTest() {
        decoder.sizes[std::string(sf::kMenuMask)] = {kMenuWidth, 10 * kRow + 5};
        decoder.sizes[std::string(sf::kSubMenuMask)] = {kMenuWidth, 12 * kRow};
        decoder.sizes[std::string(sf::kWarningMask)] = {380, 180};
        decoder.sizes[std::string(sf::kWarningNormal)] = {380, 180};
        host.origin = {100, 50};
    }

    const SkinEntry& label(int button) {
        return mainEntry(main_entry::kFirstFunctionLabel + button - 1);
    }
    void pressLabel(int button) {
        pressOn(label(button));
        releaseOn(label(button));
    }
    ManualPopup* first() { return host.openPopupTitled("MainMenuDlg"); }
    ManualPopup* second() { return host.openPopupTitled("SubMenuDlg"); }
    ManualPopup* warningPopup() { return host.openPopupTitled("WarningDlg"); }

    // Pointer events in a popup's window, at the middle of row r.
    static void moveToRow(ManualPopup* popup, std::int32_t row) {
        popup->content->pointerMoved(kMenuWidth / 2, (row - 1) * kRow + kRow / 2);
    }
    static void clickRow(ManualPopup* popup, std::int32_t row) {
        moveToRow(popup, row);
        const std::int32_t y = (row - 1) * kRow + kRow / 2;
        popup->content->buttonPressed(kMenuWidth / 2, y);
        popup->content->buttonReleased(kMenuWidth / 2, y);
    }
    static RecordingCanvas paintOf(ManualPopup* popup, const TaggingDecoder& decoder) {
        RecordingCanvas canvas(decoder);
        popup->content->paint(canvas);
        return canvas;
    }
    std::int32_t functionOf(int button) { return settings().buttonFunction[button - 1]; }
};

TEST_F(PopupTest, TheFirstLevelOpensUnderTheLabelWithTheTenRowNames) {
    pressLabel(5);
    ASSERT_NE(first(), nullptr);
    EXPECT_EQ(first()->request.place,
              (CanvasRect{100 + label(5).x, 50 + label(5).y + label(5).height, kMenuWidth,
                          10 * kRow + 1}));
    EXPECT_FALSE(first()->request.modal);
    EXPECT_EQ(second(), nullptr);

    moveToRow(first(), 2);
    const RecordingCanvas canvas = paintOf(first(), decoder);
    ASSERT_EQ(canvas.texts.size(), 10u);
    for (std::int32_t row = 1; row <= 10; ++row) {
        const TextCall& text = canvas.texts[static_cast<std::size_t>(row - 1)];
        EXPECT_EQ(text.text, window().layouts().functionNameTable[row - 1]) << row;
        EXPECT_EQ(text.colour, row == 2 ? kRed : kWhite) << row;
        EXPECT_EQ(text.clip, (CanvasRect{0, (row - 1) * kRow, kMenuWidth, kRow}));
        EXPECT_EQ(text.x, (kMenuWidth - 8 * static_cast<std::int32_t>(text.text.size())) / 2);
    }
    // The background, then the hovered row's strip from the over image.
    EXPECT_EQ(canvas.copiesAt({0, 0, kMenuWidth, 10 * kRow + 1}), only(sf::kMenuNormal));
    EXPECT_EQ(canvas.copiesAt({0, kRow, kMenuWidth, kRow}), only(sf::kMenuOver));
    first()->content->buttonPressed(kMenuWidth / 2, kRow + 5);
    EXPECT_EQ(paintOf(first(), decoder).copiesAt({0, kRow, kMenuWidth, kRow}), only(sf::kMenuDown));
}

TEST_F(PopupTest, AFunctionRowSetsTheCodeInMemoryAndClosesThePopup) {
    pressLabel(5);
    clickRow(first(), 3);
    EXPECT_EQ(functionOf(5), 3);
    EXPECT_TRUE(host.openPopups().empty());
    EXPECT_EQ(window().functionPopups(), nullptr);
    EXPECT_TRUE(program.operations.empty()) << "nothing is sent before Apply";
}

TEST_F(PopupTest, TheReleaseChoosesTheRowUnderItAndGroupRowsOrTheLastLineChooseNothing) {
    pressLabel(4);
    ManualPopup* menu = first();
    menu->content->pointerMoved(10, 0);
    menu->content->buttonPressed(10, 0);          // pressed on row 1
    menu->content->buttonReleased(10, kRow + 1);  // released on row 2
    EXPECT_EQ(functionOf(4), 2);

    pressLabel(4);
    menu = first();
    clickRow(menu, 8);
    EXPECT_TRUE(menu->open);
    menu->content->buttonPressed(10, 10 * kRow);  // the line under row 10
    menu->content->buttonReleased(10, 10 * kRow);
    EXPECT_TRUE(menu->open);
    EXPECT_EQ(functionOf(4), 2);
}

struct GroupCase {
    std::int32_t row;
    int macros;
    std::int32_t items;
    std::int32_t topInRows;  // the second level's top, in rows from the first level's
    std::int32_t item;       // chosen
    std::int32_t code;
};

class Groups : public PopupTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(Groups, OpenBesideTheirRowAndSetTheItemsCode) {
    const GroupCase& c = GetParam();
    for (int i = 0; i < c.macros; ++i) {
        program.macros().addMacro("macro " + std::to_string(i));
    }
    pressLabel(3);
    const CanvasRect menu = first()->request.place;
    moveToRow(first(), c.row);
    ASSERT_NE(second(), nullptr);
    EXPECT_EQ(second()->request.place, (CanvasRect{menu.x + kMenuWidth, menu.y + c.topInRows * kRow,
                                                   kMenuWidth, c.items * kRow + 1}));
    // It opens from the first level (which opens from the main window).
    EXPECT_EQ(second()->request.openedFrom, first()->window);
    EXPECT_EQ(first()->request.openedFrom, nullptr);
    const RecordingCanvas canvas = paintOf(second(), decoder);
    ASSERT_EQ(canvas.texts.size(), static_cast<std::size_t>(c.items));
    for (std::int32_t i = 1; i <= c.items; ++i) {
        const std::string expected =
            c.row == 9 ? "macro " + std::to_string(i - 1)
                       : window().layouts().functionNameTable[groupItemCode(c.row, i) - 1];
        EXPECT_EQ(canvas.texts[static_cast<std::size_t>(i - 1)].text, expected) << i;
    }
    clickRow(second(), c.item);
    EXPECT_EQ(functionOf(3), c.code);
    EXPECT_TRUE(host.openPopups().empty());
}

INSTANTIATE_TEST_SUITE_P(PopupTables, Groups,
                         ::testing::Values(GroupCase{7, 0, 9, -1, 7, 17},
                                           GroupCase{8, 0, 6, 2, 1, 21},
                                           GroupCase{9, 3, 3, 6, 2, 42},
                                           GroupCase{9, 12, 12, -3, 12, 52},
                                           GroupCase{10, 0, 10, 0, 10, 40}));

TEST_F(PopupTest, TheSecondLevelFollowsTheRowAndNoMacrosOpenNone) {
    pressLabel(3);
    moveToRow(first(), 7);
    ManualPopup* shortcuts = second();
    ASSERT_NE(shortcuts, nullptr);
    moveToRow(first(), 8);
    EXPECT_FALSE(shortcuts->open);
    ASSERT_NE(second(), nullptr);
    moveToRow(first(), 9);  // no macros
    EXPECT_EQ(second(), nullptr);
    moveToRow(first(), 2);
    EXPECT_EQ(host.openPopups().size(), 1u);
    // A release on the second level's bottom line chooses nothing.
    moveToRow(first(), 10);
    second()->content->buttonReleased(10, 10 * kRow);
    EXPECT_NE(second(), nullptr);
    EXPECT_EQ(functionOf(3), 3);
}

TEST_F(PopupTest, PopupsStayOnTheScreen) {
    host.screen = {0, 0, 800, 600};
    host.origin = {800 - label(8).x - 20, 600 - label(8).y - label(8).height - 40};
    pressLabel(8);
    const CanvasRect menu = first()->request.place;
    EXPECT_EQ(menu.x + menu.width, 800);
    EXPECT_EQ(menu.y + menu.height, 600);
    moveToRow(first(), 10);
    const CanvasRect group = second()->request.place;
    EXPECT_EQ(group.x, menu.x - kMenuWidth) << "the second level goes left of the first";
    EXPECT_LE(group.y + group.height, 600);
}

TEST_F(PopupTest, ThePressOnAnotherLabelClosesTheOpenPopupAndOpensItsOwn) {
    pressLabel(2);
    ManualPopup* two = first();
    moveToRow(two, 7);
    ManualPopup* group = second();
    pressLabel(4);
    EXPECT_FALSE(two->open);
    EXPECT_FALSE(group->open);
    ASSERT_NE(first(), nullptr);
    EXPECT_EQ(first()->request.place.x, 100 + label(4).x);
    clickRow(first(), 5);
    EXPECT_EQ(functionOf(4), 5);
    EXPECT_EQ(functionOf(2), 2);

    pressLabel(2);
    const auto [x, y] = emptySpot();
    window().buttonPressed(x, y);  // a press anywhere on the main page
    EXPECT_TRUE(host.openPopups().empty());
}

TEST_F(PopupTest, TheLeftClickStaysOnSomeButton) {
    // Factory functions: only button 1 has the left click.
    settings().buttonFunction = {1, 2, 3, 5, 4, 18, 17, 13};
    pressLabel(1);
    ASSERT_NE(warningPopup(), nullptr);
    warningPopup()->content->keyPressed(DialogKey::Enter);
    clickRow(first(), 2);
    EXPECT_EQ(settings().buttonFunction, (std::array<std::int32_t, 8>{2, 1, 3, 5, 4, 18, 17, 13}));

    settings().buttonFunction = {2, 2, 3, 5, 4, 18, 17, 1};
    pressLabel(8);
    warningPopup()->content->keyPressed(DialogKey::Enter);
    clickRow(first(), 4);
    EXPECT_EQ(functionOf(8), 1) << "button 8 keeps the left click";

    settings().buttonFunction = {1, 1, 3, 5, 4, 18, 17, 13};
    pressLabel(1);
    EXPECT_EQ(warningPopup(), nullptr) << "button 2 has the left click too";
    EXPECT_NE(first(), nullptr);
}

TEST_F(PopupTest, TheWarningAsksFirstAndOnlyOkOrEnterGoOn) {
    const auto okCentre = [&] {
        const SkinEntry& e = window().layouts().warningLayout[warning_entry::kGoOn];
        return std::pair{e.x + e.width / 2, e.y + e.height / 2};
    };
    const auto cancelCentre = [&] {
        const SkinEntry& e = window().layouts().warningLayout[warning_entry::kCancel];
        return std::pair{e.x + e.width / 2, e.y + e.height / 2};
    };
    const auto messageCentre = [&] {
        const SkinEntry& e = window().layouts().warningLayout[warning_entry::kMessage];
        return std::pair{e.x + e.width / 2, e.y + e.height / 2};
    };

    pressLabel(1);
    ManualPopup* warning = warningPopup();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->request.modal);
    EXPECT_EQ(warning->request.place,
              (CanvasRect{100 + label(1).x, 50 + label(1).y + label(1).height, 380, 180}));
    EXPECT_EQ(first(), nullptr);
    EXPECT_FALSE(window().state().buttonHeld) << "the warning took the release";

    // The main window takes no press meanwhile.
    pressOn(mainEntry(main_entry::kAdvancedTab));
    EXPECT_EQ(window().state().currentPage, Page::Main);

    // Over OK, then Cancel: one repaint each, the hovered button's block
    // from the over image, and every text red.
    const auto [okX, okY] = okCentre();
    const auto [cancelX, cancelY] = cancelCentre();
    warning->content->pointerMoved(okX, okY);
    warning->content->pointerMoved(okX + 1, okY);
    EXPECT_EQ(warning->repaints, 1);
    warning->content->pointerMoved(cancelX, cancelY);
    EXPECT_EQ(warning->repaints, 2);
    const RecordingCanvas canvas = paintOf(warning, decoder);
    EXPECT_EQ(canvas.copiesAt(rectOf(window().layouts().warningLayout[warning_entry::kCancel])),
              only(sf::kWarningOver));
    ASSERT_EQ(canvas.texts.size(), 3u);
    for (const TextCall& text : canvas.texts) {
        EXPECT_EQ(text.colour, kRed) << text.text;
    }

    // A release on the message keeps it; Cancel ends it with no popup.
    const auto [messageX, messageY] = messageCentre();
    warning->content->buttonReleased(messageX, messageY);
    EXPECT_TRUE(warning->open);
    warning->content->buttonReleased(cancelX, cancelY);
    EXPECT_FALSE(warning->open);
    EXPECT_TRUE(host.openPopups().empty());
    EXPECT_EQ(functionOf(1), 1);

    pressLabel(1);
    warningPopup()->content->keyPressed(DialogKey::Escape);
    EXPECT_TRUE(host.openPopups().empty());
    pressLabel(1);
    warningPopup()->content->buttonReleased(okX, okY);
    EXPECT_NE(first(), nullptr);
}

TEST_F(PopupTest, AnEmptyMacroSlotShowsTheTablesNameNotAStaleOne) {
    program.macros().addMacro("zero");
    program.macros().addMacro("one");
    program.macros().addMacro("two");
    program.macros().deleteMacro(2);  // slot 2 keeps "two" but holds no macro
    settings().buttonFunction = {1, 43, 3, 5, 4, 18, 17, 13};
    const RecordingCanvas canvas = paint();
    const TextCall* text = canvas.textIn(rectOf(label(2)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, window().layouts().functionNameTable[42]);
}

TEST_F(PopupTest, ClosingTheWindowClosesItsPopups) {
    pressLabel(3);
    moveToRow(first(), 7);
    ASSERT_EQ(host.openPopups().size(), 2u);
    window_.reset();
    EXPECT_TRUE(host.openPopups().empty());
}

// ---------------------------------------------------------------- language

TEST_F(PopupTest, TheLanguageSwitchesEverythingTheWindowShows) {
    window();
    click(mainEntry(main_entry::kChinese));
    EXPECT_EQ(program.operations, std::vector<std::string>{"language chinese"});
    EXPECT_EQ(host.languages, std::vector<UiLanguage>{UiLanguage::Chinese});
    EXPECT_EQ(window().title(), "TARVIK宏编程电竞鼠标");
    EXPECT_EQ(window().textFont(), TextFont::Chinese);
    const RecordingCanvas canvas = paint();
    const TextCall* one = canvas.textIn(rectOf(label(1)));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text, window().layouts().functionNameTable[0]);
    EXPECT_NE(one->text, "Left click");
    EXPECT_EQ(canvas.fonts, std::vector<TextFont>{TextFont::Chinese});

    pressLabel(2);
    EXPECT_EQ(paintOf(first(), decoder).fonts, std::vector<TextFont>{TextFont::Chinese});
}

TEST_F(PopupTest, AMissingLayoutOfTheNewLanguageLeavesTheProgramAsItIs) {
    window();
    const fs::path missing =
        layoutFilePath(folder.path() / "skins", LayoutFile::Advanced, UiLanguage::Chinese);
    fs::remove(missing);
    const auto before = window().layouts().functionNameTable;
    click(mainEntry(main_entry::kChinese));
    EXPECT_TRUE(program.operations.empty()) << "the language is not written";
    EXPECT_TRUE(host.languages.empty());
    EXPECT_EQ(window().title(), "TARVIK GAMING MOUSE");
    EXPECT_EQ(window().layouts().functionNameTable, before);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(missing.filename().string()), std::string::npos)
        << host.messages[0];
}

// A macro file of the new language that cannot be taken is never emptied
// behind the user's back: asked first, they stay, or switch with that
// language's factory macros.
TEST_F(PopupTest, ABadMacroFileOfTheNewLanguageAsksBeforeTheSwitch) {
    window();
    program.macroFileProblems[1] = "no macro file Macro_CN.dat";
    host.answer = false;
    click(mainEntry(main_entry::kChinese));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_NE(host.questions[0].find("no macro file Macro_CN.dat"), std::string::npos)
        << host.questions[0];
    EXPECT_NE(host.questions[0].find("factory macros"), std::string::npos) << host.questions[0];
    EXPECT_TRUE(program.operations.empty()) << "stayed: nothing switched";
    EXPECT_EQ(window().title(), "TARVIK GAMING MOUSE");

    host.answer = true;
    click(mainEntry(main_entry::kChinese));
    EXPECT_EQ(program.operations, std::vector<std::string>{"language chinese factory"});
    EXPECT_EQ(window().title(), "TARVIK宏编程电竞鼠标");

    // Back to a language whose file is good: no question.
    click(mainEntry(main_entry::kEnglish));
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(program.operations.back(), "language english");
}

}  // namespace
}  // namespace tarvik::testing
