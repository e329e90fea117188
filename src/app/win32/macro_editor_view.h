// The advanced page's native controls on Windows: child windows of the main
// window for the repeat-count and name boxes (EDIT), the macro list and the
// event list (owner-drawn LISTBOX), the event list's in-place delay editor and
// its context menu. What the user does with them goes to MacroEditorEvents.
//
// Everything runs on the window thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/gdi_canvas.h"
#include "app/win32/kel_menu.h"
#include "ui/macro_editor/macro_editor_view.h"

namespace tarvik {

// What the controls report, as MacroEditor takes it.
class MacroEditorEvents {
  public:
    virtual ~MacroEditorEvents() = default;
    virtual void macroSelected(int row) = 0;
    virtual void eventListRightClicked(int row, bool inside) = 0;
    virtual void commandChosen(std::int32_t id) = 0;
    virtual void delayEditRequested(int row) = 0;
    virtual void delayEditEnded(bool keep, std::string_view text) = 0;
};

class Win32MacroEditorView final : public MacroEditorView {
  public:
    // Control ids of the four controls, and of the delay editor inside the
    // event list.
    static constexpr int kRepeatCountId = 10004;
    static constexpr int kMacroNameId = 10000;
    static constexpr int kMacroListId = 10001;
    static constexpr int kEventListId = 10002;
    static constexpr int kDelayEditId = 1;
    // The highlighted row of both lists: the dark red of the skin's selected
    // profile button, not the system's selection colour.
    static constexpr COLORREF kSelectionColour = RGB(110, 22, 34);

    // `window` is the main window; it must hand its messages to
    // handleMessage() first. `fonts` outlive the view.
    Win32MacroEditorView(HWND window, const GdiFonts& fonts);
    ~Win32MacroEditorView() override;
    Win32MacroEditorView(const Win32MacroEditorView&) = delete;
    Win32MacroEditorView& operator=(const Win32MacroEditorView&) = delete;

    // Where the controls' events go; nullptr: nowhere.
    void setEvents(MacroEditorEvents* events) { events_ = events; }

    // The main window's messages that concern the controls: their colours,
    // the lists' rows drawn and measured, the macro list's selection, and a
    // right click elsewhere in the window while the controls exist. True when
    // handled: `result` is then what the window procedure returns.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The controls, for the front end's key filter and for tests; nullptr
    // while the page is not shown.
    HWND repeatCountBox() const { return repeatCount_; }
    HWND macroNameBox() const { return macroName_; }
    HWND macroList() const { return macroList_; }
    HWND eventList() const { return eventList_; }
    HWND delayEditor() const { return delayEdit_; }
    HBRUSH backgroundBrush() const { return blackBrush_; }
    HFONT shownFont() const { return fonts_.font(font_); }

    void showControls(const AdvancedControlRects& rects, TextFont font) override;
    // The fonts' scale changed: the controls move to their rectangles at the
    // new scale and take the new fonts.
    void scaleChanged();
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

  private:
    static LRESULT CALLBACK eventListProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    static LRESULT CALLBACK delayEditProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    LRESULT onEventListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onDelayEditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND makeControl(const wchar_t* type, DWORD style, const ControlRect& rect, int id);
    void place(HWND control, const ControlRect& rect) const;
    void applyFont();
    int rowHeight() const;
    int rowUnderPointer() const;
    void rightClicked(bool inside);
    // Closes the delay editor and tells the events how it ended.
    void endDelayEdit(bool keep);
    void destroyDelayEdit();
    void drawRow(const DRAWITEMSTRUCT& item) const;
    bool isControl(HWND window) const;
    void forgetControls();

    HWND window_;
    AdvancedControlRects rects_;  // where the controls are, in logical pixels
    const GdiFonts& fonts_;
    MacroEditorEvents* events_ = nullptr;
    HBRUSH blackBrush_ = nullptr;
    TextFont font_ = TextFont::English;
    HWND repeatCount_ = nullptr;
    HWND macroName_ = nullptr;
    HWND macroList_ = nullptr;
    HWND eventList_ = nullptr;
    HWND delayEdit_ = nullptr;
    // The context menu last shown; its items are drawn while it is tracked.
    CKelMenu contextMenu_;
    // Each delay editor gets a number, so that a focus loss posted for an
    // editor that is gone does not end the next one.
    WPARAM delayEditNumber_ = 0;
    // Enter or Escape was down as the editor opened: its release is not one
    // that ends the edit.
    bool enterHeldAtOpen_ = false;
    bool escapeHeldAtOpen_ = false;
};

}  // namespace tarvik
