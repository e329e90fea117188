// The native controls of the advanced page, as the macro editor sees them:
// the name box, the repeat-count box, the macro list, the event list with its
// in-place delay editor, and the event list's context menu. The front ends
// provide them; tests use a fake.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.h"
#include "ui/macro_editor/event_list_menu.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

class MacroEditorView {
  public:
    virtual ~MacroEditorView() = default;

    // Makes the four controls at their rectangles (the window's
    // coordinates), texts in `font`, white on black; called again while they
    // exist, it keeps them where they are and changes only the font.
    virtual void showControls(const AdvancedControlRects& rects, TextFont font) = 0;
    // Destroys them (an open delay editor is closed without a call back).
    virtual void hideControls() = 0;

    // The macro list: one row per macro name; row -1 selects none.
    virtual void setMacroRows(const std::vector<std::string>& rows) = 0;
    virtual void selectMacroRow(int row) = 0;
    virtual void focusMacroList() = 0;

    // The name box.
    virtual void setMacroName(std::string_view text) = 0;
    virtual std::string macroName() const = 0;

    // The repeat-count box.
    virtual void setRepeatCount(std::string_view text) = 0;
    virtual void enableRepeatCount(bool enabled) = 0;
    virtual std::string repeatCount() const = 0;

    // The event list: 2n - 1 rows for n events, key rows and delay rows in
    // turn. A row outside the list (or -1) selects none.
    virtual void setEventRows(const std::vector<std::string>& rows) = 0;
    virtual void appendEventRows(const std::vector<std::string>& rows) = 0;
    virtual void selectEventRow(int row) = 0;
    virtual void focusEventList() = 0;

    // The in-place editor over one row of the event list, opened with `text`
    // selected. When the user ends it, the front end closes it and calls
    // MacroEditor::delayEditEnded.
    virtual void beginDelayEdit(int row, std::string_view text) = 0;
    // The text in the open editor, and closing it without a call back.
    virtual std::string delayEditText() const = 0;
    virtual void closeDelayEdit() = 0;

    // The context menu at the pointer; a chosen item comes back as
    // MacroEditor::commandChosen with its id.
    virtual void showContextMenu(const std::vector<MenuItem>& items) = 0;
};

}  // namespace tarvik
