// The advanced page's controls on Qt: the repeat-count and name boxes
// (QLineEdit), the macro list and the event list (QListWidget) as children of
// the skinned window, frameless, white on black in the language's text font,
// with the event list's in-place delay editor and its context menu. What the
// user does with them goes to the MacroEditor.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "ui/macro_editor/macro_editor_view.h"

namespace tarvik {

class MacroEditor;

// The highlight of a selected row and of selected text: the dark red of the
// skin's buttons, not the system's blue.
inline constexpr QColor kControlSelection{140, 20, 20};

class QtMacroEditorView final : public MacroEditorView {
  public:
    // The controls become children of `window`.
    explicit QtMacroEditorView(QWidget& window);
    ~QtMacroEditorView() override;
    QtMacroEditorView(const QtMacroEditorView&) = delete;
    QtMacroEditorView& operator=(const QtMacroEditorView&) = delete;

    // Who is told of what the user does; nullptr for nobody.
    void setEditor(MacroEditor* editor) { editor_ = editor; }

    void showControls(const AdvancedControlRects& rects, TextFont font) override;
    void hideControls() override;
    void setMacroRows(const std::vector<std::string>& rows) override;
    void selectMacroRow(int row) override;
    void focusMacroList() override;
    void setMacroName(std::string_view text) override;
    std::string macroName() const override;
    void setRepeatCount(std::string_view text) override;
    void enableRepeatCount(bool enabled) override;
    std::string repeatCount() const override;
    void setEventRows(const std::vector<std::string>& rows) override;
    void appendEventRows(const std::vector<std::string>& rows) override;
    void selectEventRow(int row) override;
    void focusEventList() override;
    void beginDelayEdit(int row, std::string_view text) override;
    std::string delayEditText() const override;
    void closeDelayEdit() override;
    void showContextMenu(const std::vector<MenuItem>& items) override;

    // A right-button release anywhere in the window while the controls
    // exist, at `globalPos`: the event list's row under that height, and
    // whether the point lies inside the list.
    void rightButtonReleased(QPoint globalPos);

    // For the front end's tests and screenshots.
    bool shown() const { return countBox_ != nullptr; }
    QListWidget* macroList() const { return macroList_; }
    QListWidget* eventList() const { return eventList_; }
    QLineEdit* nameBox() const { return nameBox_; }
    QLineEdit* countBox() const { return countBox_; }
    QLineEdit* delayEditor() const { return delayEditor_; }
    QMenu* contextMenu() const { return menu_; }

    // Called by the event list and its editor.
    void delayEditRequested();
    void endDelayEdit(bool keep);

  private:
    void applyFont(TextFont font);

    QWidget& window_;
    MacroEditor* editor_ = nullptr;
    TextFont font_ = TextFont::English;
    QPointer<QLineEdit> countBox_;
    QPointer<QLineEdit> nameBox_;
    QPointer<QListWidget> macroList_;
    QPointer<QListWidget> eventList_;
    QPointer<QLineEdit> delayEditor_;
    QPointer<QMenu> menu_;
    bool filling_ = false;  // rows or selection changed by the program, not the user
    // The key the context menu is handling the press of, while it chooses.
    int menuKeyDown_ = 0;
};

}  // namespace tarvik
