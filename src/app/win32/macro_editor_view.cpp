#include "app/win32/macro_editor_view.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

// Posted to the event list: end the delay editor numbered wParam, keeping its
// text when lParam is 1. The editor's own keys and focus loss end it this
// way, so that it is never destroyed inside one of its own messages.
constexpr UINT kEndDelayEditMessage = WM_APP + 40;
// Posted to the main window: the context menu's item wParam was chosen.
constexpr UINT kMenuCommandMessage = WM_APP + 41;
constexpr UINT_PTR kSubclassId = 1;
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr COLORREF kBackgroundColour = RGB(0, 0, 0);
// Room between a row's left edge and its text.
constexpr int kRowIndent = 2;
// The delay editor stands this far above and below the row it edits.
constexpr int kDelayEditMargin = 2;

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string windowText(HWND window) {
    if (window == nullptr) {
        return {};
    }
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

std::wstring rowText(HWND list, int row) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    return text;
}

void addRows(HWND list, const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
        const std::wstring text = widen(row);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void selectRow(HWND list, int row) {
    if (list == nullptr) {
        return;
    }
    const auto rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    const int chosen = row >= 0 && row < rows ? row : -1;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

}  // namespace

Win32MacroEditorView::Win32MacroEditorView(HWND window, const GdiFonts& fonts)
    : window_(window), fonts_(fonts), blackBrush_(CreateSolidBrush(kBackgroundColour)) {}

Win32MacroEditorView::~Win32MacroEditorView() {
    hideControls();
    if (blackBrush_ != nullptr) {
        DeleteObject(blackBrush_);
    }
}

// ---------------------------------------------------------------- controls

HWND Win32MacroEditorView::makeControl(const wchar_t* type, DWORD style, const ControlRect& rect,
                                       int id) {
    // Layout rectangles are logical; the window is drawn at the fonts' scale.
    const DeviceRect at = deviceRect(rect.x, rect.y, rect.width, rect.height, fonts_.scale());
    return CreateWindowExW(0, type, L"", WS_CHILD | WS_VISIBLE | style, at.x, at.y, at.width,
                           at.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void Win32MacroEditorView::place(HWND control, const ControlRect& rect) const {
    if (control != nullptr) {
        const DeviceRect at = deviceRect(rect.x, rect.y, rect.width, rect.height, fonts_.scale());
        SetWindowPos(control, nullptr, at.x, at.y, at.width, at.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Win32MacroEditorView::scaleChanged() {
    destroyDelayEdit();
    place(repeatCount_, rects_.countBoxRect);
    place(macroName_, rects_.nameBoxRect);
    place(macroList_, rects_.macroListRect);
    place(eventList_, rects_.eventListRect);
    applyFont();
}

void Win32MacroEditorView::showControls(const AdvancedControlRects& rects, TextFont font) {
    font_ = font;
    rects_ = rects;
    if (macroList_ != nullptr) {
        applyFont();
        return;
    }
    // The rows are drawn here (in the skin's selection colour) and keep the
    // height the font gives them; the lists fill their rectangles exactly.
    constexpr DWORD kListStyle =
        WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
    constexpr DWORD kBoxStyle = ES_WANTRETURN | ES_CENTER | ES_AUTOHSCROLL;
    repeatCount_ = makeControl(L"EDIT", kBoxStyle, rects.countBoxRect, kRepeatCountId);
    macroName_ = makeControl(L"EDIT", kBoxStyle, rects.nameBoxRect, kMacroNameId);
    macroList_ = makeControl(L"LISTBOX", kListStyle, rects.macroListRect, kMacroListId);
    eventList_ = makeControl(L"LISTBOX", kListStyle, rects.eventListRect, kEventListId);
    if (eventList_ != nullptr) {
        SetWindowSubclass(eventList_, &Win32MacroEditorView::eventListProcedure, kSubclassId,
                          reinterpret_cast<DWORD_PTR>(this));
    }
    applyFont();
}

void Win32MacroEditorView::applyFont() {
    const auto font = reinterpret_cast<WPARAM>(fonts_.font(font_));
    for (HWND control : {repeatCount_, macroName_, macroList_, eventList_, delayEdit_}) {
        if (control != nullptr) {
            SendMessageW(control, WM_SETFONT, font, TRUE);
        }
    }
    for (HWND list : {macroList_, eventList_}) {
        if (list != nullptr) {
            SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(rowHeight(), 0));
            InvalidateRect(list, nullptr, TRUE);
        }
    }
}

void Win32MacroEditorView::hideControls() {
    destroyDelayEdit();
    // The keyboard stays with the window rather than going nowhere.
    if (isControl(GetFocus())) {
        SetFocus(window_);
    }
    if (eventList_ != nullptr) {
        RemoveWindowSubclass(eventList_, &Win32MacroEditorView::eventListProcedure, kSubclassId);
    }
    for (HWND control : {repeatCount_, macroName_, macroList_, eventList_}) {
        if (control != nullptr) {
            DestroyWindow(control);
        }
    }
    forgetControls();
}

void Win32MacroEditorView::forgetControls() {
    repeatCount_ = macroName_ = macroList_ = eventList_ = delayEdit_ = nullptr;
}

bool Win32MacroEditorView::isControl(HWND window) const {
    return window != nullptr &&
           (window == repeatCount_ || window == macroName_ || window == macroList_ ||
            window == eventList_ || window == delayEdit_);
}

int Win32MacroEditorView::rowHeight() const {
    HDC dc = GetDC(window_);
    if (dc == nullptr) {
        return 16;
    }
    const HGDIOBJ before = SelectObject(dc, fonts_.font(font_));
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
    SelectObject(dc, before);
    ReleaseDC(window_, dc);
    return measured && metrics.tmHeight > 0 ? metrics.tmHeight : 16;
}

// ---------------------------------------------------------------- main window

bool Win32MacroEditorView::handleMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
    // The context menu's items, drawn in the program's menu look.
    if (CKelMenu::handleMenuItemMessage(message, wParam, lParam, result)) {
        return true;
    }
    switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: {  // a disabled box asks as a static
            if (!isControl(reinterpret_cast<HWND>(lParam))) {
                return false;
            }
            HDC dc = reinterpret_cast<HDC>(wParam);
            SelectObject(dc, fonts_.font(font_));
            SetBkColor(dc, kBackgroundColour);
            SetTextColor(dc, kTextColour);
            result = reinterpret_cast<LRESULT>(blackBrush_);
            return true;
        }
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_LISTBOX ||
                (item->CtlID != kMacroListId && item->CtlID != kEventListId)) {
                return false;
            }
            item->itemHeight = static_cast<UINT>(rowHeight());
            result = TRUE;
            return true;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_LISTBOX || !isControl(item->hwndItem)) {
                return false;
            }
            drawRow(*item);
            result = TRUE;
            return true;
        }
        case WM_COMMAND:
            if (reinterpret_cast<HWND>(lParam) != nullptr &&
                reinterpret_cast<HWND>(lParam) == macroList_ && HIWORD(wParam) == LBN_SELCHANGE) {
                const auto row = static_cast<int>(SendMessageW(macroList_, LB_GETCURSEL, 0, 0));
                if (row != LB_ERR && events_ != nullptr) {
                    events_->macroSelected(row);
                }
                result = 0;
                return true;
            }
            return false;
        case kMenuCommandMessage:
            if (events_ != nullptr) {
                events_->commandChosen(static_cast<std::int32_t>(wParam));
            }
            result = 0;
            return true;
        case WM_RBUTTONUP:
            // Outside the event list the pointer's height still picks a row,
            // but no menu opens.
            if (eventList_ != nullptr) {
                rightClicked(false);
            }
            return false;
        case WM_DESTROY:
            // The controls go with the window.
            forgetControls();
            return false;
        default:
            return false;
    }
}

void Win32MacroEditorView::drawRow(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool isRow = item.itemID != static_cast<UINT>(-1);
    HBRUSH fill = blackBrush_;
    HBRUSH selection = nullptr;
    if (selected && isRow) {
        selection = CreateSolidBrush(kSelectionColour);
        if (selection != nullptr) {
            fill = selection;
        }
    }
    FillRect(dc, &area, fill);
    if (selection != nullptr) {
        DeleteObject(selection);
    }
    if (!isRow) {
        return;  // an empty list with the focus: nothing to write
    }
    const std::wstring text = rowText(item.hwndItem, static_cast<int>(item.itemID));
    const HGDIOBJ before = SelectObject(dc, fonts_.font(font_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    area.left += kRowIndent;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, before);
}

// ---------------------------------------------------------------- lists and boxes

void Win32MacroEditorView::setMacroRows(const std::vector<std::string>& rows) {
    if (macroList_ == nullptr) {
        return;
    }
    SendMessageW(macroList_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(macroList_, LB_RESETCONTENT, 0, 0);
    addRows(macroList_, rows);
    SendMessageW(macroList_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(macroList_, nullptr, TRUE);
}

void Win32MacroEditorView::selectMacroRow(int row) {
    selectRow(macroList_, row);
}

void Win32MacroEditorView::focusMacroList() {
    if (macroList_ != nullptr) {
        SetFocus(macroList_);
    }
}

void Win32MacroEditorView::setMacroName(std::string_view text) {
    if (macroName_ != nullptr) {
        SetWindowTextW(macroName_, widen(text).c_str());
    }
}

std::string Win32MacroEditorView::macroName() const {
    return windowText(macroName_);
}

void Win32MacroEditorView::setRepeatCount(std::string_view text) {
    if (repeatCount_ != nullptr) {
        SetWindowTextW(repeatCount_, widen(text).c_str());
    }
}

void Win32MacroEditorView::enableRepeatCount(bool enabled) {
    if (repeatCount_ != nullptr) {
        EnableWindow(repeatCount_, enabled ? TRUE : FALSE);
    }
}

std::string Win32MacroEditorView::repeatCount() const {
    return windowText(repeatCount_);
}

void Win32MacroEditorView::setEventRows(const std::vector<std::string>& rows) {
    if (eventList_ == nullptr) {
        return;
    }
    SendMessageW(eventList_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(eventList_, LB_RESETCONTENT, 0, 0);
    addRows(eventList_, rows);
    SendMessageW(eventList_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(eventList_, nullptr, TRUE);
}

void Win32MacroEditorView::appendEventRows(const std::vector<std::string>& rows) {
    if (eventList_ != nullptr) {
        addRows(eventList_, rows);
    }
}

void Win32MacroEditorView::selectEventRow(int row) {
    selectRow(eventList_, row);
}

void Win32MacroEditorView::focusEventList() {
    if (eventList_ != nullptr) {
        SetFocus(eventList_);
    }
}

// ---------------------------------------------------------------- event list

LRESULT CALLBACK Win32MacroEditorView::eventListProcedure(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<Win32MacroEditorView*>(self)->onEventListMessage(window, message,
                                                                             wParam, lParam);
}

LRESULT Win32MacroEditorView::onEventListMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    switch (message) {
        case WM_RBUTTONUP: {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            rightClicked(true);
            return result;
        }
        case WM_CHAR:
            // Ctrl+A: the delay editor on the highlighted row.
            if (wParam == 1) {
                if (events_ != nullptr) {
                    events_->delayEditRequested(
                        static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0)));
                }
                return 0;
            }
            break;
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_MOUSEWHEEL:
            // The editor would no longer lie over its row: it ends, kept.
            if (delayEdit_ != nullptr) {
                endDelayEdit(true);
            }
            break;
        case WM_SIZE: {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            if (delayEdit_ != nullptr) {
                endDelayEdit(true);
            }
            return result;
        }
        case kEndDelayEditMessage:
            if (delayEdit_ != nullptr && wParam == delayEditNumber_) {
                endDelayEdit(lParam == 1);
            }
            return 0;
        case WM_CTLCOLOREDIT:
            if (reinterpret_cast<HWND>(lParam) == delayEdit_ && delayEdit_ != nullptr) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetBkColor(dc, kBackgroundColour);
                SetTextColor(dc, kTextColour);
                return reinterpret_cast<LRESULT>(blackBrush_);
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &Win32MacroEditorView::eventListProcedure, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// The row at the pointer's height, counted from the list's first row (the
// rows scrolled away above included); possibly beyond the last row.
int Win32MacroEditorView::rowUnderPointer() const {
    POINT pointer{};
    GetCursorPos(&pointer);
    ScreenToClient(eventList_, &pointer);
    const auto height = static_cast<int>(SendMessageW(eventList_, LB_GETITEMHEIGHT, 0, 0));
    if (height <= 0) {
        return 0;
    }
    const auto top = static_cast<int>(SendMessageW(eventList_, LB_GETTOPINDEX, 0, 0));
    return (top * height + pointer.y) / height;
}

void Win32MacroEditorView::rightClicked(bool overList) {
    if (eventList_ == nullptr || events_ == nullptr) {
        return;
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    RECT client{};
    GetClientRect(eventList_, &client);
    POINT local = pointer;
    ScreenToClient(eventList_, &local);
    const bool inside = overList && PtInRect(&client, local) != FALSE;
    events_->eventListRightClicked(rowUnderPointer(), inside);
}

void Win32MacroEditorView::showContextMenu(const std::vector<MenuItem>& items) {
    if (!contextMenu_.load(items)) {
        return;
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    const BOOL chosen =
        TrackPopupMenu(contextMenu_.handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                       pointer.x, pointer.y, 0, window_, nullptr);
    // The command is carried out once the menu and the click that opened it
    // are done with: the delay editor it may open keeps the keyboard then.
    if (chosen > 0) {
        PostMessageW(window_, kMenuCommandMessage, static_cast<WPARAM>(chosen), 0);
    }
}

// ---------------------------------------------------------------- delay editor

void Win32MacroEditorView::beginDelayEdit(int row, std::string_view text) {
    destroyDelayEdit();
    if (eventList_ == nullptr) {
        return;
    }
    RECT area{};
    if (SendMessageW(eventList_, LB_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&area)) == LB_ERR) {
        return;
    }
    area.top -= kDelayEditMargin;
    area.bottom += kDelayEditMargin;
    const std::wstring wide = widen(text);
    delayEdit_ = CreateWindowExW(
        0, L"EDIT", wide.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, area.left,
        area.top, area.right - area.left, area.bottom - area.top, eventList_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDelayEditId)), GetModuleHandleW(nullptr),
        nullptr);
    if (delayEdit_ == nullptr) {
        return;
    }
    ++delayEditNumber_;
    SetWindowLongPtrW(delayEdit_, GWL_EXSTYLE,
                      GetWindowLongPtrW(delayEdit_, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SetWindowPos(delayEdit_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SendMessageW(delayEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.font(font_)), TRUE);
    SendMessageW(delayEdit_, EM_SETSEL, 0, -1);
    // The release of a key pressed before the editor opened (Enter that chose
    // Modify Delay in the menu) does not end it.
    enterHeldAtOpen_ = (GetKeyState(VK_RETURN) & 0x8000) != 0;
    escapeHeldAtOpen_ = (GetKeyState(VK_ESCAPE) & 0x8000) != 0;
    SetWindowSubclass(delayEdit_, &Win32MacroEditorView::delayEditProcedure, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    SetFocus(delayEdit_);
}

LRESULT CALLBACK Win32MacroEditorView::delayEditProcedure(HWND window, UINT message, WPARAM wParam,
                                                          LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<Win32MacroEditorView*>(self)->onDelayEditMessage(window, message,
                                                                             wParam, lParam);
}

LRESULT Win32MacroEditorView::onDelayEditMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // The ends come on the key's release: the window swallows the presses of
    // Enter and Escape before any control sees them.
    switch (message) {
        case WM_KEYUP:
            if (wParam == VK_RETURN && std::exchange(enterHeldAtOpen_, false)) {
                break;
            }
            if (wParam == VK_ESCAPE && std::exchange(escapeHeldAtOpen_, false)) {
                break;
            }
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                PostMessageW(eventList_, kEndDelayEditMessage, delayEditNumber_,
                             wParam == VK_RETURN ? 1 : 0);
            }
            break;
        case WM_KILLFOCUS:
            PostMessageW(eventList_, kEndDelayEditMessage, delayEditNumber_, 1);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &Win32MacroEditorView::delayEditProcedure, kSubclassId);
            break;
        default:
            break;
    }
    return result;
}

std::string Win32MacroEditorView::delayEditText() const {
    return windowText(delayEdit_);
}

void Win32MacroEditorView::closeDelayEdit() {
    destroyDelayEdit();
}

void Win32MacroEditorView::endDelayEdit(bool keep) {
    if (delayEdit_ == nullptr) {
        return;
    }
    const std::string text = windowText(delayEdit_);
    destroyDelayEdit();
    if (events_ != nullptr) {
        events_->delayEditEnded(keep, text);
    }
}

void Win32MacroEditorView::destroyDelayEdit() {
    HWND edit = std::exchange(delayEdit_, nullptr);
    if (edit == nullptr) {
        return;
    }
    // The list takes the keyboard back; the editor's focus loss that follows
    // finds no editor to end.
    if (GetFocus() == edit && eventList_ != nullptr) {
        SetFocus(eventList_);
    }
    DestroyWindow(edit);
}

}  // namespace tarvik
