// The macro editor with fake controls, a scripted keyboard capture whose keys
// reach the recorder at once, and the main window's fakes (host, program).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual/scripted_keyboard_capture.h"
#include "tests/ui/main_window/window_fixture.h"
#include "ui/macro_editor/macro_editor.h"

namespace tarvik::testing {

// Holds what the controls show, as a native front end would.
class FakeEditorView : public MacroEditorView {
  public:
    void showControls(const AdvancedControlRects& at, TextFont shownFont) override {
        shown = true;
        rects = at;
        font = shownFont;
    }
    void hideControls() override {
        shown = false;
        editOpen = false;
    }
    void setMacroRows(const std::vector<std::string>& rows) override {
        macroRows = rows;
        selectedMacro = -1;
    }
    void selectMacroRow(int row) override { selectedMacro = row; }
    void focusMacroList() override { focus = "macros"; }
    void setMacroName(std::string_view text) override { name = text; }
    std::string macroName() const override { return name; }
    void setRepeatCount(std::string_view text) override { repeatText = text; }
    void enableRepeatCount(bool enabled) override { repeatEnabled = enabled; }
    std::string repeatCount() const override { return repeatText; }
    void setEventRows(const std::vector<std::string>& rows) override {
        ASSERT_FALSE(editOpen) << "rows rebuilt under an open editor";
        eventRows = rows;
        selectedEvent = -1;
    }
    void appendEventRows(const std::vector<std::string>& rows) override {
        eventRows.insert(eventRows.end(), rows.begin(), rows.end());
    }
    void selectEventRow(int row) override {
        selectedEvent = row >= 0 && row < static_cast<int>(eventRows.size()) ? row : -1;
    }
    void focusEventList() override { focus = "events"; }
    void beginDelayEdit(int row, std::string_view text) override {
        editOpen = true;
        editRow = row;
        editText = text;
    }
    std::string delayEditText() const override { return editText; }
    void closeDelayEdit() override { editOpen = false; }
    void showContextMenu(const std::vector<MenuItem>& items) override { menus.push_back(items); }

    bool shown = false;
    AdvancedControlRects rects;
    TextFont font = TextFont::English;
    std::vector<std::string> macroRows;
    int selectedMacro = -1;
    std::string focus;
    std::string name;
    std::string repeatText;
    bool repeatEnabled = false;
    std::vector<std::string> eventRows;
    int selectedEvent = -1;
    bool editOpen = false;
    int editRow = -1;
    std::string editText;
    std::vector<std::vector<MenuItem>> menus;
};

// A macro of `events` events: key 'A' + e, down for even e and up for odd,
// with the delay 10 × (e + 1).
inline MacroRecord macroWithEvents(std::string_view name, int events) {
    MacroRecord record;
    record.setName(name);
    record.repeatCount = 1;
    for (int e = 0; e < events; ++e) {
        record.setEvent(
            e, {static_cast<std::uint8_t>('A' + e % 26), e % 2 == 0 ? kActionDown : kActionUp,
                static_cast<std::uint16_t>(10 * (e + 1))});
    }
    record.eventCount = static_cast<std::uint8_t>(events);
    return record;
}

class EditorTest : public WindowTest {
  protected:
    MacroStore& macros() { return program.macros(); }

    // Loads the macros, makes the editor and shows the advanced page's controls.
    MacroEditor& editor(std::vector<MacroRecord> records = {}) {
        if (!editor_) {
            macros().loadFrom(records);
            editor_ = std::make_unique<MacroEditor>(MacroEditor::Services{
                program, host, view, recorder, [this](std::int32_t down, std::int32_t up) {
                    counts = {down, up};
                }});
            editor_->controlsShown();
        }
        return *editor_;
    }
    void rightClick(int row, bool inside = true) { editor().eventListRightClicked(row, inside); }
    void command(std::int32_t id) { editor().commandChosen(id); }
    void press(std::int32_t entry) { editor().advancedEntryPressed(entry); }
    std::vector<MacroEvent> events(int macro = 0) {
        const MacroRecord record = *macros().record(macro);
        std::vector<MacroEvent> found;
        for (int e = 0; e < record.eventCount; ++e) {
            found.push_back(record.event(e));
        }
        return found;
    }

    FakeEditorView view;
    ScriptedKeyboardCapture capture;
    MacroRecorder recorder{program.macros(), capture, [](std::function<void()> f) { f(); }};
    std::pair<std::int32_t, std::int32_t> counts{-1, -1};
    std::unique_ptr<MacroEditor> editor_;
};

}  // namespace tarvik::testing
