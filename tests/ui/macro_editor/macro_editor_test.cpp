// The macro editor driven as a front end drives it: rows, context-menu
// commands, the delay editor, repeat and save, the macro files, recording.
#include <fstream>
#include <ostream>
#include <sstream>

#include "core/macro_codec.h"
#include "core/user_texts.h"
#include "storage/macro_file.h"
#include "tests/support/go_macro.h"
#include "tests/ui/macro_editor/editor_fixture.h"

namespace tarvik::testing {
namespace {

using Rows = std::vector<std::string>;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------- rows

TEST_F(EditorTest, RowsShowKeysAndTheDelaysBetweenThem) {
    MacroRecord record = macroWithEvents("keys", 2);
    record.setEvent(1, {'A', kActionUp, 30});
    record.setEvent(2, {kMiddleButtonCode, 7, 30});  // an action without a direction mark
    record.eventCount = 3;
    editor({record});
    EXPECT_EQ(view.eventRows, (Rows{"[↓]A", "    10ms", "[↑]A", "    30ms", "Middle_Key"}));
    EXPECT_EQ(counts, std::make_pair(1, 1));
    EXPECT_EQ(view.macroRows, Rows{"keys"});
    EXPECT_EQ(view.selectedMacro, 0);
    EXPECT_EQ(view.name, "keys");
}

TEST_F(EditorTest, EveryMacroShowsItsOwnRepeatCountAnEmptyOneToo) {
    MacroRecord repeating = macroWithEvents("repeating", 2);
    repeating.repeatEnabled = 1;
    repeating.repeatCount = 5;
    MacroRecord empty = macroWithEvents("empty", 0);
    empty.repeatEnabled = 1;
    empty.repeatCount = 9;
    editor({repeating, empty, macroWithEvents("off", 0)});
    editor().macroSelected(0);
    EXPECT_EQ(view.repeatText, "5");
    EXPECT_TRUE(view.repeatEnabled);
    editor().macroSelected(1);
    EXPECT_EQ(view.repeatText, "9");
    EXPECT_TRUE(view.repeatEnabled);
    EXPECT_TRUE(view.eventRows.empty());
    editor().macroSelected(2);
    EXPECT_EQ(view.repeatText, "1");
    EXPECT_FALSE(view.repeatEnabled);
}

// ---------------------------------------------------------------- context menu

struct CommandCase {
    std::int32_t english;
    std::int32_t chinese;
    std::uint8_t code;
    std::uint8_t action;
    bool after;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.english << "/" << c.chinese;
}

class InsertCommands : public EditorTest, public ::testing::WithParamInterface<CommandCase> {};

// A right click on the key row of event 2 of four: a before-insert goes to
// position 2 and keeps the clicked event highlighted, an after-insert goes
// to position 3 and highlights the new event; the ids of both languages do
// the same.
TEST_P(InsertCommands, PutTheButtonEventBeforeOrAfterTheClickedEvent) {
    const CommandCase& c = GetParam();
    for (const std::int32_t id : {c.english, c.chinese}) {
        SCOPED_TRACE(id);
        editor_.reset();
        view.menus.clear();
        const MacroRecord original = macroWithEvents("four", 4);
        editor({original});
        rightClick(4);
        ASSERT_EQ(view.menus.size(), 1u);
        command(id);
        std::vector<MacroEvent> expected;
        for (int e = 0; e < 4; ++e) {
            expected.push_back(original.event(e));
        }
        const int position = c.after ? 3 : 2;
        expected.insert(expected.begin() + position, {c.code, c.action, 30});
        EXPECT_EQ(events(), expected);
        EXPECT_EQ(editor().selectedRow(), 6);
        EXPECT_EQ(view.selectedEvent, 6);
        EXPECT_EQ(view.eventRows.size(), 9u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsertCommands,
    ::testing::Values(CommandCase{32802, 32817, kLeftButtonCode, kActionDown, false},
                      CommandCase{32803, 32818, kLeftButtonCode, kActionUp, false},
                      CommandCase{32804, 32820, kRightButtonCode, kActionDown, false},
                      CommandCase{32805, 32821, kRightButtonCode, kActionUp, false},
                      CommandCase{32806, 32823, kMiddleButtonCode, kActionDown, false},
                      CommandCase{32807, 32824, kMiddleButtonCode, kActionUp, false},
                      CommandCase{32809, 32829, kLeftButtonCode, kActionDown, true},
                      CommandCase{32810, 32830, kLeftButtonCode, kActionUp, true},
                      CommandCase{32811, 32831, kRightButtonCode, kActionDown, true},
                      CommandCase{32812, 32832, kRightButtonCode, kActionUp, true},
                      CommandCase{32813, 32833, kMiddleButtonCode, kActionDown, true},
                      CommandCase{32814, 32834, kMiddleButtonCode, kActionUp, true}));

struct ClickCase {
    const char* name;
    int events;                       // of the macro
    int row;                          // clicked
    std::int32_t id;                  // chosen
    std::vector<std::uint8_t> codes;  // the macro's codes afterwards
    int selectedRow;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickAndCommand : public EditorTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickAndCommand, ActsOnTheEventOfTheClickedRow) {
    const ClickCase& c = GetParam();
    editor({macroWithEvents("m", c.events)});
    rightClick(c.row);
    command(c.id);
    std::vector<std::uint8_t> codes;
    for (const MacroEvent& event : events()) {
        codes.push_back(event.code);
    }
    EXPECT_EQ(codes, c.codes) << c.name;
    EXPECT_EQ(editor().selectedRow(), c.selectedRow) << c.name;
}

constexpr std::uint8_t L = kLeftButtonCode;

INSTANTIATE_TEST_SUITE_P(
    Table, ClickAndCommand,
    ::testing::Values(
        ClickCase{"after-insert on a delay row goes between its events",
                  3,
                  3,
                  32809,
                  {'A', 'B', L, 'C'},
                  5},
        ClickCase{"before-insert on a delay row goes ahead of its first event",
                  3,
                  3,
                  32802,
                  {'A', L, 'B', 'C'},
                  5},
        ClickCase{"after-insert into an empty macro highlights row 0", 0, 0, 32810, {L}, 0},
        ClickCase{"before-insert into an empty macro", 0, 3, 32803, {L}, 5},
        ClickCase{"delete on a delay row deletes the event before it", 3, 1, 32781, {'B', 'C'}, 0},
        ClickCase{"delete on the last key row", 3, 4, 32836, {'A', 'B'}, 2},
        ClickCase{"delete on an empty macro", 0, 0, 32781, {}, 0}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(EditorTest, DeleteTakesTheDelayAfterTheEventWithIt) {
    editor({macroWithEvents("m", 3)});
    rightClick(2);
    command(32781);
    EXPECT_EQ(events(), (std::vector<MacroEvent>{{'A', kActionDown, 10}, {'C', kActionDown, 30}}));
    EXPECT_EQ(view.eventRows, (Rows{"[↓]A", "    10ms", "[↓]C"}));
}

TEST_F(EditorTest, MenuShowsOnlyOverRowsOrAnEmptyList) {
    editor({macroWithEvents("m", 2), macroWithEvents("empty", 0)});
    editor().macroSelected(0);
    rightClick(3);  // below the last of three rows
    rightClick(1, false);
    EXPECT_TRUE(view.menus.empty());
    rightClick(2);
    ASSERT_EQ(view.menus.size(), 1u);
    EXPECT_EQ(view.menus[0].size(), 4u);
    EXPECT_EQ(view.menus[0][0].text, "Add Forward");
    EXPECT_EQ(view.menus[0][2].id, 32780);
    editor().macroSelected(1);
    rightClick(7);
    EXPECT_EQ(view.menus.size(), 2u);
}

TEST_F(EditorTest, ChineseMenuCarriesTheChineseIdsAndTexts) {
    program.languageShown = UiLanguage::Chinese;
    editor({macroWithEvents("m", 2)});
    rightClick(0);
    ASSERT_EQ(view.menus.size(), 1u);
    const auto& menu = view.menus[0];
    EXPECT_EQ(menu[0].text, "项前插入    ");
    EXPECT_EQ(menu[1].items[0].text, "左键   ");
    EXPECT_EQ(menu[1].items[0].items[0].text, "向下  ");
    EXPECT_EQ(menu[1].items[0].items[0].id, 32829);
    EXPECT_EQ(menu[3].id, 32836);
}

TEST_F(EditorTest, AFullMacroReportsOverflowAndStaysAsItIs) {
    editor({macroWithEvents("full", kMaxEditorEvents)});
    rightClick(0);
    command(32809);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Overflow!!!"});
    EXPECT_EQ(macros().record(0)->eventCount, kMaxEditorEvents);
    EXPECT_EQ(editor().selectedRow(), 0);
    command(32781);  // delete still works
    EXPECT_EQ(macros().record(0)->eventCount, kMaxEditorEvents - 1);
}

TEST_F(EditorTest, CommandsChangeNothingWhileRecordingOrWithoutMacros) {
    editor({macroWithEvents("m", 2)});
    rightClick(0);
    press(advanced_entry::kRecord);
    ASSERT_TRUE(recorder.recording());
    command(32809);
    command(32781);
    command(32780);
    EXPECT_FALSE(view.editOpen);
    rightClick(0);
    EXPECT_TRUE(view.menus.size() == 1u);
    press(advanced_entry::kRecord);
    EXPECT_EQ(macros().record(0)->eventCount, 0);  // the recording recorded nothing

    editor_.reset();
    editor({});
    rightClick(0);
    for (const std::int32_t id : {32802, 32809, 32781, 32780}) {
        command(id);
    }
    EXPECT_EQ(macros().count(), 0);
    for (int slot = 0; slot < kMaxMacros; ++slot) {
        EXPECT_EQ(macros().record(slot)->eventCount, 0);
    }
}

// ---------------------------------------------------------------- delay editor

TEST_F(EditorTest, ModifyDelayEditsTheDelayOfTheClickedRow) {
    editor({macroWithEvents("m", 3)});
    rightClick(2);
    command(32780);  // a key row: no editor
    EXPECT_FALSE(view.editOpen);
    rightClick(3);
    command(32780);
    ASSERT_TRUE(view.editOpen);
    EXPECT_EQ(view.editRow, 3);
    EXPECT_EQ(view.editText, "    20ms");
    view.editOpen = false;
    editor().delayEditEnded(true, "120");
    EXPECT_EQ(macros().event(0, 1)->delay, 120);
    EXPECT_EQ(view.eventRows[3], "    120ms");
    // The editor's focus loss as it closes ends it a second time: no effect.
    editor().delayEditEnded(true, "999");
    EXPECT_EQ(macros().event(0, 1)->delay, 120);
}

struct TypedCase {
    const char* typed;
    bool keep;
    std::uint16_t stored;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << '"' << c.typed << (c.keep ? "\" kept" : "\" cancelled");
}

class TypedDelays : public EditorTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedDelays, AreClampedAndOnlyAKeptNumberIsStored) {
    const TypedCase& c = GetParam();
    editor({macroWithEvents("m", 2)});
    rightClick(1);
    command(32780);
    ASSERT_TRUE(view.editOpen);
    view.editOpen = false;
    editor().delayEditEnded(c.keep, c.typed);
    EXPECT_EQ(macros().event(0, 0)->delay, c.stored) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Table, TypedDelays,
                         ::testing::Values(TypedCase{"    45ms", true, 45},
                                           TypedCase{" 7 ms", true, 7},
                                           TypedCase{"70000", true, 65535},
                                           TypedCase{"99999999999", true, 65535},
                                           TypedCase{"-5", true, 0}, TypedCase{"abc", true, 10},
                                           TypedCase{"ms", true, 10}, TypedCase{"", true, 10},
                                           TypedCase{"120", false, 10}));

TEST_F(EditorTest, AnEditStaysBoundToTheRowItWasOpenedOn) {
    editor({macroWithEvents("m", 3)});
    rightClick(1);                   // event 0's delay row is the one the commands act on
    editor().delayEditRequested(3);  // Ctrl+A on the highlighted row 3
    ASSERT_TRUE(view.editOpen);
    view.editOpen = false;
    editor().delayEditEnded(true, "55");
    EXPECT_EQ(macros().event(0, 0)->delay, 10);
    EXPECT_EQ(macros().event(0, 1)->delay, 55);

    editor().delayEditRequested(2);  // a key row
    EXPECT_FALSE(view.editOpen);
}

TEST_F(EditorTest, AnEditInProgressIsKeptBeforeTheListIsRebuiltOrDestroyed) {
    editor({macroWithEvents("m", 2), macroWithEvents("other", 2)});
    editor().macroSelected(0);
    rightClick(1);
    command(32780);
    view.editText = "77";
    editor().macroSelected(1);  // rebuilds the list
    EXPECT_FALSE(view.editOpen);
    EXPECT_FALSE(editor().editing());
    EXPECT_EQ(macros().event(0, 0)->delay, 77);
    EXPECT_EQ(macros().event(1, 0)->delay, 10);

    rightClick(1);
    command(32780);
    view.editText = "88";
    editor().controlsHidden();  // the advanced page closes
    EXPECT_FALSE(view.editOpen);
    EXPECT_EQ(macros().event(1, 0)->delay, 88);
    editor().delayEditEnded(true, "5");  // the focus loss of the closing editor
    EXPECT_EQ(macros().event(1, 0)->delay, 88);
}

// ---------------------------------------------------------------- macros, repeat, save

TEST_F(EditorTest, AddSelectsAnExistingNameAndShowsItsEvents) {
    editor({macroWithEvents("one", 2), macroWithEvents("two", 0)});
    view.name = "one";
    press(advanced_entry::kAddMacro);
    EXPECT_EQ(view.focus, "macros");
    EXPECT_EQ(macros().count(), 2);
    EXPECT_EQ(view.selectedMacro, 0);
    EXPECT_EQ(view.eventRows.size(), 3u);
    view.name = "three";
    press(advanced_entry::kAddMacro);
    EXPECT_EQ(view.macroRows, (Rows{"one", "two", "three"}));
    EXPECT_EQ(view.selectedMacro, 2);
    EXPECT_TRUE(view.eventRows.empty());
    EXPECT_EQ(view.repeatText, "1");
    EXPECT_FALSE(view.repeatEnabled);
}

TEST_F(EditorTest, DeleteRemovesTheSelectedMacroButNotWhileRecording) {
    editor({macroWithEvents("one", 2), macroWithEvents("two", 4)});
    press(advanced_entry::kRecord);
    press(advanced_entry::kDeleteMacro);
    EXPECT_EQ(macros().count(), 2);
    press(advanced_entry::kRecord);
    press(advanced_entry::kDeleteMacro);
    EXPECT_EQ(view.macroRows, Rows{"one"});
    EXPECT_EQ(view.selectedMacro, 0);
    EXPECT_EQ(view.name, "one");
    EXPECT_EQ(view.eventRows.size(), 3u);
}

TEST_F(EditorTest, SaveStoresTheRepeatCountAndWritesTheMacroFile) {
    MacroRecord go = goMacro();
    go.repeatEnabled = 1;
    editor({go});
    view.repeatText = "300";
    press(advanced_entry::kApplyRepeatCount);
    std::string expected = goText();
    expected.replace(120, 12, "001044001002");
    const std::string file = readFile(program.paths().macroFile(UiLanguage::English));
    EXPECT_NE(file.find("macroNum=1\r\n"), std::string::npos) << file.substr(0, 40);
    EXPECT_NE(file.find("\n0=" + expected + "\r\n"), std::string::npos);

    view.repeatText = "70000";
    press(advanced_entry::kApplyRepeatCount);
    EXPECT_EQ(view.repeatText, "65535");
    EXPECT_EQ(macros().record(0)->repeatCount, 65535);
}

TEST_F(EditorTest, RepeatOffKeepsTheCountThroughToggleAndSave) {
    MacroRecord record = macroWithEvents("m", 2);
    record.repeatEnabled = 1;
    record.repeatCount = 12;
    editor({record});
    press(advanced_entry::kRepeatMode);
    EXPECT_EQ(macros().record(0)->repeatEnabled, 0);
    EXPECT_EQ(view.repeatText, "1");
    EXPECT_FALSE(view.repeatEnabled);
    press(advanced_entry::kApplyRepeatCount);
    press(advanced_entry::kRepeatMode);
    EXPECT_EQ(view.repeatText, "12");
    EXPECT_TRUE(view.repeatEnabled);
    MacroStore saved;
    ASSERT_EQ(loadMacroFile(saved, program.paths().macroFile(UiLanguage::English)),
              MacroFileStatus::Loaded);
    EXPECT_EQ(saved.record(0)->repeatCount, 12);
}

// ---------------------------------------------------------------- files

TEST_F(EditorTest, ExportThenImportGivesTheSameMacros) {
    editor({goMacro(), macroWithEvents("second", 5)});
    const fs::path file = folder.path() / "mine.dat";
    host.chosenFile = file;
    press(advanced_entry::kExportMacros);
    ASSERT_EQ(host.fileRequests.size(), 1u);
    const FileDialogRequest& save = host.fileRequests[0];
    EXPECT_EQ(save.mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(save.filterName, "All Files(*.dat)");
    EXPECT_EQ(save.pattern, "*.dat");
    EXPECT_EQ(save.defaultExtension, "dat");
    EXPECT_TRUE(save.confirmOverwrite);
    EXPECT_EQ(save.folder, program.paths().userFolder);
    const std::vector<MacroRecord> exported = macros().macros();

    macros().deleteMacro(0);
    press(advanced_entry::kImportMacros);
    ASSERT_EQ(host.fileRequests.size(), 2u);
    const FileDialogRequest& open = host.fileRequests[1];
    EXPECT_EQ(open.mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(open.filterName, "All Files(*.dat)");
    EXPECT_EQ(open.pattern, "*.dat");
    EXPECT_TRUE(open.defaultExtension.empty());
    EXPECT_EQ(macros().macros(), exported);
    EXPECT_EQ(view.macroRows, (Rows{"Go", "second"}));
    EXPECT_EQ(view.selectedMacro, 1);
    EXPECT_EQ(view.eventRows.size(), 9u);
    EXPECT_FALSE(fs::exists(program.paths().macroFile(UiLanguage::English)));
}

TEST_F(EditorTest, ImportOfAFileWithoutMacrosLeavesTheStoreAlone) {
    editor({goMacro()});
    const fs::path file = folder.path() / "notes.dat";
    std::ofstream(file) << "[Other]\r\nx=1\r\n";
    host.chosenFile = file;
    press(advanced_entry::kImportMacros);
    EXPECT_EQ(macros().count(), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("notes.dat"), std::string::npos);

    host.chosenFile.reset();  // cancelled
    press(advanced_entry::kImportMacros);
    EXPECT_EQ(macros().count(), 1);
    EXPECT_EQ(host.messages.size(), 1u);
}

// ---------------------------------------------------------------- recording

TEST_F(EditorTest, RecordShowsEachEventAsItComesAndStopKeepsThem) {
    MacroRecord record = macroWithEvents("m", 4);
    record.repeatEnabled = 1;
    editor({macroWithEvents("first", 1), record});
    editor().macroSelected(1);
    press(advanced_entry::kRecord);
    EXPECT_EQ(view.focus, "events");
    ASSERT_TRUE(capture.running);
    EXPECT_TRUE(view.eventRows.empty());
    EXPECT_EQ(view.repeatText, "1");
    EXPECT_FALSE(view.repeatEnabled);
    EXPECT_EQ(counts, std::make_pair(0, 0));

    const Clock::TimePoint t0{};
    capture.key('Q', true, t0);
    capture.key('Q', false, t0 + std::chrono::milliseconds(250));
    capture.key(27, true, t0 + std::chrono::milliseconds(400));  // Escape is a key like any
    EXPECT_EQ(view.eventRows, (Rows{"[↓]Q", "    250ms", "[↑]Q", "    150ms", "[↓]ESCAPE"}));
    EXPECT_EQ(view.selectedEvent, 4);
    EXPECT_EQ(counts, std::make_pair(2, 1));

    press(advanced_entry::kRecord);
    EXPECT_FALSE(capture.running);
    EXPECT_EQ(macros().record(1)->eventCount, 3);
    EXPECT_EQ(view.eventRows.size(), 5u);
    EXPECT_EQ(host.fileRequests.size(), 0u);
}

TEST_F(EditorTest, ImportEndsARecordingBeforeItReplacesTheMacros) {
    editor({goMacro()});
    const fs::path file = folder.path() / "two.dat";
    std::ofstream(file, std::ios::binary)
        << newMacroFileBytes(std::vector<MacroRecord>{macroWithEvents("x", 2), goMacro()});
    press(advanced_entry::kRecord);
    capture.key('Q', true, Clock::TimePoint{});
    host.chosenFile = file;
    press(advanced_entry::kImportMacros);
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(capture.running);
    EXPECT_EQ(macros().count(), 2);
    EXPECT_EQ(macros().record(0)->nameUtf8(), "x");
    EXPECT_EQ(macros().record(0)->eventCount, 2);
    capture.key('W', true, Clock::TimePoint{});
    EXPECT_EQ(macros().record(0)->event(0).code, 'A');
}

TEST_F(EditorTest, RecordWithoutMacrosDoesNothing) {
    editor({});
    press(advanced_entry::kRecord);
    EXPECT_FALSE(capture.running);
    EXPECT_FALSE(recorder.recording());
}

// The program's owner replaces the macros for tarvikctl (macros import,
// reset) while the page shows the old ones: whatever the user does next with
// the old rows acts on none of the new macros, and the page shows the new.
TEST_F(EditorTest, MacrosReplacedBehindThePageAreShownBeforeAnyCommandActsOnThem) {
    const std::vector<MacroRecord> replacement = {macroWithEvents("new", 6)};
    const Rows newRows = {"new"};
    const auto replaceBehindThePage = [&] { macros().loadFrom(replacement); };
    struct Step {
        const char* what;
        std::function<void(MacroEditor&)> act;
    };
    const std::vector<Step> steps = {
        {"delete", [](MacroEditor& e) { e.commandChosen(32781); }},
        {"insert", [](MacroEditor& e) { e.commandChosen(32809); }},
        {"kept delay edit", [](MacroEditor& e) { e.delayEditEnded(true, "99"); }},
        {"macro row selected", [](MacroEditor& e) { e.macroSelected(1); }},
        {"record", [](MacroEditor& e) { e.advancedEntryPressed(advanced_entry::kRecord); }},
        {"delete macro",
         [](MacroEditor& e) { e.advancedEntryPressed(advanced_entry::kDeleteMacro); }},
        {"repeat", [](MacroEditor& e) { e.advancedEntryPressed(advanced_entry::kRepeatMode); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        editor_.reset();
        view = FakeEditorView{};
        editor({macroWithEvents("old", 4), macroWithEvents("older", 2)});
        editor().macroSelected(0);
        rightClick(1);
        command(32780);  // Modify Delay on event 0's delay row
        ASSERT_TRUE(view.editOpen);
        replaceBehindThePage();
        step.act(editor());
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(macros().count(), 1);
        const MacroRecord shown = *macros().record(0);
        EXPECT_EQ(shown.eventCount, 6);
        EXPECT_EQ(shown.event(0).delay, 10);
        EXPECT_EQ(shown.repeatEnabled, 0);
        EXPECT_FALSE(view.editOpen);
        EXPECT_EQ(view.macroRows, newRows);
        EXPECT_EQ(view.selectedMacro, 0);
        EXPECT_EQ(view.name, "new");
        EXPECT_EQ(view.eventRows.size(), 11u);
    }
}

// A file of no macros (macroNum=0) taken in by the owner: Record finds no
// macro to record into, rather than a list that still shows some.
TEST_F(EditorTest, RecordAfterTheOwnerEmptiedTheMacrosDoesNothing) {
    editor({macroWithEvents("a", 2), macroWithEvents("b", 2)});
    const fs::path file = folder.path() / "none.dat";
    std::ofstream(file, std::ios::binary) << "[Macros]\r\nmacroNum=0\r\n";
    ASSERT_EQ(loadMacroFile(macros(), file), MacroFileStatus::Loaded);
    ASSERT_EQ(macros().count(), 0);
    press(advanced_entry::kRecord);
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(capture.running);
    EXPECT_TRUE(view.macroRows.empty());
    EXPECT_TRUE(view.eventRows.empty());
    press(advanced_entry::kRecord);
    EXPECT_FALSE(recorder.recording());
}

// ---------------------------------------------------------------- main window

TEST_F(EditorTest, TheWindowHandsTheMacroButtonsToTheEditor) {
    editor({macroWithEvents("m", 2)});
    window().setMacroControls(&editor());
    click(mainEntry(main_entry::kAdvancedTab));
    pressOn(advancedEntry(advanced_entry::kRecord));
    EXPECT_TRUE(recorder.recording());
    const RecordingCanvas canvas = paint();
    const TextCall* record = canvas.textIn(rectOf(advancedEntry(advanced_entry::kRecord)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text, "Stop");
    pressOn(advancedEntry(advanced_entry::kRecord));
    EXPECT_FALSE(recorder.recording());
    pressOn(advancedEntry(advanced_entry::kRepeatMode));
    EXPECT_EQ(macros().record(0)->repeatEnabled, 1);
}

// tarvikctl's macros import, carried out by the owner on another thread,
// reaches the window as a redraw: the open page shows the new macros then.
TEST_F(EditorTest, TheOwnersRedrawShowsMacrosReplacedForTarvikctl) {
    editor({macroWithEvents("old", 2)});
    window().setMacroControls(&editor());
    click(mainEntry(main_entry::kAdvancedTab));
    ASSERT_EQ(view.macroRows, Rows{"old"});
    macros().loadFrom(std::vector<MacroRecord>{macroWithEvents("x", 1), macroWithEvents("y", 3)});
    window().redraw();
    EXPECT_EQ(view.macroRows, (Rows{"x", "y"}));
    EXPECT_EQ(view.selectedMacro, 1);
    EXPECT_EQ(view.eventRows.size(), 5u);
    const auto rowsBefore = view.eventRows;
    window().redraw();  // nothing replaced since: the rows stay as they are
    EXPECT_EQ(view.eventRows, rowsBefore);
}

// A dialog that takes the keyboard ends a recording before it shows, so what
// is typed into it is not recorded; choosing a configuration, which holds no
// macros, leaves the recording running.
TEST_F(EditorTest, DialogsThatTakeTheKeyboardEndARecordingChoosingAConfigurationDoesNot) {
    struct Case {
        const char* what;
        std::function<void()> act;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"configuration 2", [this] { click(mainEntry(main_entry::kFirstConfiguration + 1)); },
         false},
        {"configuration export", [this] { click(mainEntry(main_entry::kExportConfiguration)); },
         true},
        {"configuration import", [this] { click(mainEntry(main_entry::kImportConfiguration)); },
         true},
        {"macro export", [this] { pressOn(advancedEntry(advanced_entry::kExportMacros)); }, true},
        {"the left-click warning",
         [this] {
             click(mainEntry(main_entry::kMainTab));
             pressOn(mainEntry(main_entry::kFirstFunctionLabel));
         },
         true},
    };
    editor({macroWithEvents("m", 2)});
    window().setMacroControls(&editor());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.chosenFile.reset();  // every dialog is cancelled
        click(mainEntry(main_entry::kAdvancedTab));
        pressOn(advancedEntry(advanced_entry::kRecord));
        ASSERT_TRUE(recorder.recording());
        c.act();
        EXPECT_EQ(recorder.recording(), !c.ends);
        EXPECT_EQ(capture.running, !c.ends);
        if (recorder.recording()) {
            click(mainEntry(main_entry::kAdvancedTab));
            pressOn(advancedEntry(advanced_entry::kRecord));
        }
        for (ManualPopup* popup : host.openPopups()) {
            popup->content->keyPressed(DialogKey::Escape);
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
