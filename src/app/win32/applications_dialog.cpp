#include "app/win32/applications_dialog.h"

#include "core/device_settings.h"
#include "core/text.h"
#include "core/user_texts.h"
#include "ui/macro_editor/menu_look.h"

namespace tarvik {

namespace {

constexpr wchar_t kClassName[] = L"TarvikApplicationsDialog";
constexpr int kWidth = 440;
constexpr int kHeight = 380;
constexpr int kMargin = 10;

std::wstring wide(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return {text.begin(), text.end()};
}

std::string narrow(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

COLORREF colourOf(const MenuColour& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

void registerClass() {
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.lpszClassName = kClassName;
        return RegisterClassW(&type) != 0;
    }();
    (void)registered;
}

}  // namespace

ApplicationsDialog::ApplicationsDialog(HWND owner, ApplicationsOperations operations)
    : owner_(owner), operations_(std::move(operations)) {
    registerClass();
    const UiLanguage language = operations_.language;
    const auto text = [language](UserText id, std::initializer_list<std::string_view> args = {}) {
        return wide(userText(id, language, args));
    };
    background_ = CreateSolidBrush(colourOf(kMenuLook.background));
    RECT area{0, 0, kWidth, kHeight};
    if (owner_ != nullptr) {
        GetWindowRect(owner_, &area);
    }
    window_ =
        CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, text(UserText::ApplicationsTitle).c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU, area.left + kMargin, area.top + kMargin,
                        kWidth, kHeight, owner_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) {
        return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));

    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right - 2 * kMargin;
    const auto make = [&](const wchar_t* type, const std::wstring& caption, DWORD style, int id,
                          int x, int y, int w, int h) {
        HWND child = CreateWindowExW(
            0, type, caption.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     TRUE);
        return child;
    };
    const std::wstring focus = operations_.focusKind.empty()
                                   ? text(UserText::FocusNotAvailable)
                                   : text(UserText::FocusFollowed, {operations_.focusKind});
    int y = kMargin;
    make(L"STATIC", focus, 0, Focus, kMargin, y, width, 32);
    y += 36;
    make(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, List, kMargin,
         y, width, 150);
    y += 158;
    make(L"STATIC", text(UserText::ApplicationsProgram), 0, Focus + 10, kMargin, y, width, 18);
    y += 22;
    const int buttonWidth = 80;
    const int choiceWidth = 110;
    HWND program = make(L"COMBOBOX", L"", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                        Program, kMargin, y, width - choiceWidth - buttonWidth - 2 * kMargin, 200);
    if (operations_.runningPrograms) {
        for (const std::string& name : operations_.runningPrograms()) {
            SendMessageW(program, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(name).c_str()));
        }
    }
    HWND configuration =
        make(L"COMBOBOX", L"", WS_TABSTOP | CBS_DROPDOWNLIST, Configuration,
             client.right - kMargin - buttonWidth - kMargin - choiceWidth, y, choiceWidth, 200);
    for (int n = 1; n <= kConfigurationCount; ++n) {
        SendMessageW(configuration, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(
                         text(UserText::ShowConfiguration, {std::to_string(n)}).c_str()));
    }
    SendMessageW(configuration, CB_SETCURSEL, 0, 0);
    make(L"BUTTON", text(UserText::ApplicationsAdd), WS_TABSTOP | BS_PUSHBUTTON, Add,
         client.right - kMargin - buttonWidth, y, buttonWidth, 24);
    y += 34;
    make(L"BUTTON", text(UserText::ApplicationsRemove), WS_TABSTOP | BS_PUSHBUTTON, Remove, kMargin,
         y, buttonWidth, 24);
    make(L"BUTTON", text(UserText::ApplicationsClose), WS_TABSTOP | BS_PUSHBUTTON, Close,
         client.right - kMargin - buttonWidth, y, buttonWidth, 24);
    y += 32;
    make(L"STATIC", L"", 0, Problem, kMargin, y, width, client.bottom - y - kMargin);
    refresh();
}

ApplicationsDialog::~ApplicationsDialog() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (background_ != nullptr) {
        DeleteObject(background_);
    }
}

LRESULT CALLBACK ApplicationsDialog::procedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* dialog = reinterpret_cast<ApplicationsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (dialog == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return dialog->handle(message, wParam, lParam);
}

LRESULT ApplicationsDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
            return 1;
        }
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, colourOf(kMenuLook.text));
            SetBkColor(dc, colourOf(kMenuLook.background));
            return reinterpret_cast<LRESULT>(background_);
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case Add:
                    add();
                    return 0;
                case Remove:
                    removeSelected();
                    return 0;
                case Close:
                case IDCANCEL:
                    ShowWindow(window_, SW_HIDE);
                    return 0;
                case List:
                    if (HIWORD(wParam) == LBN_SELCHANGE) {
                        EnableWindow(control(Remove),
                                     SendMessageW(control(List), LB_GETCURSEL, 0, 0) != LB_ERR);
                    }
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            ShowWindow(window_, SW_HIDE);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void ApplicationsDialog::refresh() {
    shown_ = operations_.bindings().list();
    HWND list = control(List);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const ApplicationBinding& binding : shown_) {
        const std::wstring line = wide(binding.program + "  ·  " +
                                       userText(UserText::ShowConfiguration, operations_.language,
                                                {std::to_string(binding.configuration)}));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    EnableWindow(control(Remove), FALSE);
}

void ApplicationsDialog::report(const OperationResult& result) {
    SetWindowTextW(control(Problem), result ? L"" : wide(result.message).c_str());
    refresh();
}

void ApplicationsDialog::add() {
    const auto index = SendMessageW(control(Configuration), CB_GETCURSEL, 0, 0);
    const int configuration = index == CB_ERR ? 1 : static_cast<int>(index) + 1;
    report(operations_.bind(narrow(control(Program)), configuration));
}

void ApplicationsDialog::removeSelected() {
    const auto row = SendMessageW(control(List), LB_GETCURSEL, 0, 0);
    if (row == LB_ERR || row < 0 || static_cast<std::size_t>(row) >= shown_.size()) {
        return;
    }
    report(operations_.unbind(shown_[static_cast<std::size_t>(row)].program));
}

void ApplicationsDialog::runModal() {
    if (window_ == nullptr) {
        return;
    }
    const bool ownerEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
    if (ownerEnabled) {
        EnableWindow(owner_, FALSE);
    }
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    MSG message{};
    while (IsWindowVisible(window_) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The program is ending: its own loop must see the quit too.
    if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
    }
    if (ownerEnabled) {
        EnableWindow(owner_, TRUE);
        SetForegroundWindow(owner_);
    }
}

void showApplicationsDialog(HWND owner, ApplicationsOperations operations) {
    ApplicationsDialog dialog(owner, std::move(operations));
    dialog.runModal();
}

}  // namespace tarvik
