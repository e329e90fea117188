// The advanced page's native controls on a real window: runs under Wine with
// a display of its own (run-with-display.sh).
#include "app/win32/macro_editor_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

LRESULT CALLBACK forwardToView(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<Win32MacroEditorView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (view != nullptr && view->handleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* windowClass() {
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = forwardToView;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TarvikMacroViewTest";
        return RegisterClassW(&type);
    }();
    return atom != 0 ? L"TarvikMacroViewTest" : nullptr;
}

void pumpFor(std::chrono::milliseconds limit) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

struct RecordedEvents : MacroEditorEvents {
    void macroSelected(int row) override { seen.push_back("macro " + std::to_string(row)); }
    void eventListRightClicked(int row, bool inside) override {
        seen.push_back("right " + std::to_string(row) + (inside ? " inside" : " outside"));
    }
    void commandChosen(std::int32_t id) override {
        seen.push_back("command " + std::to_string(id));
    }
    void delayEditRequested(int row) override { seen.push_back("edit " + std::to_string(row)); }
    void delayEditEnded(bool keep, std::string_view text) override {
        seen.push_back(std::string(keep ? "kept " : "dropped ") + std::string(text));
    }
    std::vector<std::string> seen;
};

RECT placeOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring textOf(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

class MacroEditorViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(windowClass(), nullptr);
        window_ =
            CreateWindowExW(0, windowClass(), L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30,
                            400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "no window: is there a display?";
        view_ = std::make_unique<Win32MacroEditorView>(window_, fonts_);
        view_->setEvents(&events_);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view_.get()));
        SetForegroundWindow(window_);
        rects_.countBoxRect = ControlRect::fromSize(10, 10, 60, 20);
        rects_.nameBoxRect = ControlRect::fromSize(80, 10, 120, 20);
        rects_.macroListRect = ControlRect::fromSize(10, 40, 100, 200);
        rects_.eventListRect = ControlRect::fromSize(120, 40, 150, 120);
        view_->showControls(rects_, TextFont::English);
    }
    void TearDown() override {
        if (window_ != nullptr) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            view_.reset();
            DestroyWindow(window_);
        }
    }

    // A delay editor open on row 1 of three rows.
    HWND openDelayEdit() {
        view_->setEventRows({"[↓]A", "    30ms", "[↑]A"});
        view_->beginDelayEdit(1, "    30ms");
        return view_->delayEditor();
    }

    GdiFonts fonts_;
    HWND window_ = nullptr;
    std::unique_ptr<Win32MacroEditorView> view_;
    RecordedEvents events_;
    AdvancedControlRects rects_;
};

TEST_F(MacroEditorViewTest, ControlsComeAtTheirRectanglesAndGoWithThePage) {
    const struct {
        HWND control;
        int id;
        const ControlRect& rect;
    } controls[] = {
        {view_->repeatCountBox(), Win32MacroEditorView::kRepeatCountId, rects_.countBoxRect},
        {view_->macroNameBox(), Win32MacroEditorView::kMacroNameId, rects_.nameBoxRect},
        {view_->macroList(), Win32MacroEditorView::kMacroListId, rects_.macroListRect},
        {view_->eventList(), Win32MacroEditorView::kEventListId, rects_.eventListRect},
    };
    for (const auto& c : controls) {
        ASSERT_TRUE(IsWindow(c.control)) << c.id;
        EXPECT_EQ(GetParent(c.control), window_);
        EXPECT_EQ(GetDlgCtrlID(c.control), c.id);
        const RECT place = placeOf(c.control);
        EXPECT_EQ(place.left, c.rect.x) << c.id;
        EXPECT_EQ(place.top, c.rect.y) << c.id;
        EXPECT_EQ(place.right - place.left, c.rect.width) << c.id;
        EXPECT_EQ(place.bottom - place.top, c.rect.height) << c.id;
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c.control, WM_GETFONT, 0, 0)),
                  fonts_.font(TextFont::English));
    }
    const auto listStyle = GetWindowLongPtrW(view_->eventList(), GWL_STYLE);
    EXPECT_TRUE(listStyle & LBS_OWNERDRAWFIXED);
    EXPECT_TRUE(listStyle & LBS_NOTIFY);
    EXPECT_FALSE(listStyle & LBS_SORT);

    // The language changes while the page stays: the same controls, the
    // other font.
    HWND list = view_->eventList();
    view_->showControls(rects_, TextFont::Chinese);
    EXPECT_EQ(view_->eventList(), list);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)),
              fonts_.font(TextFont::Chinese));

    view_->hideControls();
    for (const auto& c : controls) {
        EXPECT_FALSE(IsWindow(c.control)) << c.id;
    }
    EXPECT_EQ(view_->eventList(), nullptr);
    // Without controls the calls do nothing.
    view_->setEventRows({"x"});
    view_->setMacroName("x");
    EXPECT_EQ(view_->macroName(), "");
}

TEST_F(MacroEditorViewTest, ControlsAreWhiteOnOneBlackBrushInTheLanguagesFont) {
    view_->showControls(rects_, TextFont::Chinese);
    for (const auto [control, message] : {std::pair{view_->macroNameBox(), WM_CTLCOLOREDIT},
                                          std::pair{view_->eventList(), WM_CTLCOLORLISTBOX}}) {
        HDC dc = GetDC(control);
        const auto brush = SendMessageW(window_, message, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(control));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), view_->backgroundBrush());
        EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255));
        EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0));
        EXPECT_EQ(reinterpret_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)),
                  fonts_.font(TextFont::Chinese));
        ReleaseDC(control, dc);
    }
    LOGBRUSH brush{};
    ASSERT_TRUE(GetObjectW(view_->backgroundBrush(), sizeof brush, &brush));
    EXPECT_EQ(brush.lbColor, RGB(0, 0, 0));
}

TEST_F(MacroEditorViewTest, RowsAreDrawnWhiteOnBlackAndTheSelectedOneInTheSkinsRed) {
    view_->setEventRows({"[↓]A", "    30ms"});
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 100, 20);
    const HGDIOBJ before = SelectObject(dc, bitmap);
    for (const bool selected : {false, true}) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = Win32MacroEditorView::kEventListId;
        item.itemID = 1;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = view_->eventList();
        item.hDC = dc;
        item.rcItem = {0, 0, 100, 20};
        EXPECT_EQ(SendMessageW(window_, WM_DRAWITEM, Win32MacroEditorView::kEventListId,
                               reinterpret_cast<LPARAM>(&item)),
                  TRUE);
        EXPECT_EQ(GetPixel(dc, 99, 1),
                  selected ? Win32MacroEditorView::kSelectionColour : RGB(0, 0, 0));
        // The row's text is there, in white.
        int white = 0;
        for (int x = 0; x < 100; ++x) {
            for (int y = 0; y < 20; ++y) {
                white += GetPixel(dc, x, y) == RGB(255, 255, 255) ? 1 : 0;
            }
        }
        EXPECT_GT(white, 5) << "selected " << selected;
    }
    SelectObject(dc, before);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(MacroEditorViewTest, AClickOnAMacroSelectsItAndListsKeepTheirRows) {
    view_->setMacroRows({"first", "second", "third"});
    view_->selectMacroRow(0);
    RECT row{};
    SendMessageW(view_->macroList(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM(row.left + 5, row.top + 2);
    SendMessageW(view_->macroList(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(view_->macroList(), WM_LBUTTONUP, 0, at);
    pumpFor(50ms);
    EXPECT_EQ(events_.seen, (std::vector<std::string>{"macro 2"}));

    view_->setEventRows({"[↓]A", "    30ms"});
    view_->appendEventRows({"    40ms", "[↑]A"});
    view_->selectEventRow(3);
    EXPECT_EQ(SendMessageW(view_->eventList(), LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(view_->eventList(), LB_GETCURSEL, 0, 0), 3);
    view_->selectEventRow(4);  // beyond the rows: none
    EXPECT_EQ(SendMessageW(view_->eventList(), LB_GETCURSEL, 0, 0), LB_ERR);

    view_->setRepeatCount("7");
    EXPECT_EQ(view_->repeatCount(), "7");
    view_->enableRepeatCount(false);
    EXPECT_FALSE(IsWindowEnabled(view_->repeatCountBox()));
    view_->setMacroName("名字");
    EXPECT_EQ(view_->macroName(), "名字");
}

TEST_F(MacroEditorViewTest, TheDelayEditorLiesOverItsRowWithItsTextSelected) {
    HWND edit = openDelayEdit();
    ASSERT_TRUE(IsWindow(edit));
    EXPECT_EQ(GetParent(edit), view_->eventList());
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(textOf(edit), L"    30ms");
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 8u);
    RECT row{};
    SendMessageW(view_->eventList(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    const RECT place = placeOf(edit);
    EXPECT_EQ(place.top, row.top - 2);
    EXPECT_EQ(place.bottom, row.bottom + 2);
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(MacroEditorViewTest, TheDelayEditorEndsOnItsKeysReleasedFocusLossAndScroll) {
    const struct {
        const char* how;
        void (*end)(HWND edit, HWND list, HWND window);
        const char* seen;
    } cases[] = {
        {"Enter released",
         [](HWND edit, HWND, HWND) { SendMessageW(edit, WM_KEYUP, VK_RETURN, 0); }, "kept 120"},
        {"Escape released",
         [](HWND edit, HWND, HWND) { SendMessageW(edit, WM_KEYUP, VK_ESCAPE, 0); }, "dropped 120"},
        {"focus lost", [](HWND, HWND, HWND window) { SetFocus(window); }, "kept 120"},
        {"list scrolled",
         [](HWND, HWND list, HWND) { SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0); }, "kept 120"},
    };
    for (const auto& c : cases) {
        events_.seen.clear();
        HWND edit = openDelayEdit();
        ASSERT_TRUE(IsWindow(edit)) << c.how;
        SetWindowTextW(edit, L"120");
        // A key pressed ends nothing.
        SendMessageW(edit, WM_KEYUP, 'A', 0);
        pumpFor(20ms);
        EXPECT_TRUE(events_.seen.empty()) << c.how;
        c.end(edit, view_->eventList(), window_);
        pumpFor(50ms);
        EXPECT_EQ(events_.seen, (std::vector<std::string>{c.seen})) << c.how;
        EXPECT_FALSE(IsWindow(edit)) << c.how;
        EXPECT_EQ(view_->delayEditor(), nullptr) << c.how;
    }

    // Closed by the editor's owner: no word back.
    events_.seen.clear();
    HWND edit = openDelayEdit();
    SetWindowTextW(edit, L"45");
    EXPECT_EQ(view_->delayEditText(), "45");
    view_->closeDelayEdit();
    pumpFor(50ms);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_TRUE(events_.seen.empty());
}

// Enter chose Modify Delay in the menu: its release comes to the editor that
// the command opened, and must not end it.
TEST_F(MacroEditorViewTest, TheReleaseOfAKeyHeldAsTheEditorOpensDoesNotEndIt) {
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    keys[VK_RETURN] = 0x80;  // Enter down, as the menu's choice leaves it
    ASSERT_TRUE(SetKeyboardState(keys));
    HWND edit = openDelayEdit();
    keys[VK_RETURN] = 0;
    SetKeyboardState(keys);
    SetWindowTextW(edit, L"120");
    SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    pumpFor(50ms);
    EXPECT_TRUE(events_.seen.empty());
    EXPECT_TRUE(IsWindow(edit));
    // The next release of Enter ends it.
    SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    pumpFor(50ms);
    EXPECT_EQ(events_.seen, (std::vector<std::string>{"kept 120"}));
}

TEST_F(MacroEditorViewTest, CtrlAAsksForTheEditorAndARightClickNamesTheRowAtThePointer) {
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back("row " + std::to_string(i));
    }
    view_->setEventRows(rows);
    view_->selectEventRow(3);
    SendMessageW(view_->eventList(), WM_CHAR, 1, 0);
    SendMessageW(view_->eventList(), WM_CHAR, 'r', 0);  // type-ahead only
    EXPECT_EQ(events_.seen, (std::vector<std::string>{"edit 3"}));

    // The rows scrolled away above count: the pointer over the third shown
    // row, with ten rows above it, is row 12.
    events_.seen.clear();
    SendMessageW(view_->eventList(), LB_SETTOPINDEX, 10, 0);
    const auto top = static_cast<int>(SendMessageW(view_->eventList(), LB_GETTOPINDEX, 0, 0));
    const auto height = static_cast<int>(SendMessageW(view_->eventList(), LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    POINT at{5, 2 * height + height / 2};
    ClientToScreen(view_->eventList(), &at);
    SetCursorPos(at.x, at.y);
    SendMessageW(view_->eventList(), WM_RBUTTONUP, 0, 0);
    // Outside the list, in the window: the same row, no menu.
    SendMessageW(window_, WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(events_.seen,
              (std::vector<std::string>{"right " + std::to_string(top + 2) + " inside",
                                        "right " + std::to_string(top + 2) + " outside"}));
    EXPECT_EQ(top, 10);
}

}  // namespace
}  // namespace tarvik
