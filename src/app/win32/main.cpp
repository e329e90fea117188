// tarvik-mouse.exe: the window of the program and the owner of the mouse.
//
//   tarvik-mouse [--folder DIR] [--virtual-mouse ADDRESS] [--hidden]
//
// One owner per mouse: a second start asks the running one to show its window
// and ends. The first brings the program up in its start-up order, shows the
// skinned popup window, answers tarvikctl on the control channel, and ends
// through the close sequence (the window closed, "Exit Driver"), or at once
// when the mouse is unplugged. Started with --hidden (at login, the Run
// value) it goes to the tray once the configuration is sent, and waits there
// for a mouse that is missing or unplugged instead of ending.
#include <windows.h>
// windowsx.h needs the types of windows.h.
#include <windowsx.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/win32/applications_dialog.h"
#include "app/win32/gdi_canvas.h"
#include "app/win32/gdi_region.h"
#include "app/win32/kel_menu.h"
#include "app/win32/notice_window.h"
#include "app/win32/program_identity.h"
#include "app/win32/win32_window_host.h"
#include "app/win32/window_scale.h"
#include "app/window_start/mouse_wait.h"
#include "app/window_start/window_start.h"
#include "core/text.h"
#include "macro_editing.h"
#include "platform/autostart.h"
#include "platform/console.h"
#include "platform/executable_path.h"
#include "platform/image_decoder.h"
#include "platform/owner_channel.h"
#include "platform/system.h"
#include "shell/app_shell.h"
#include "shell/shell_commands.h"
#include "storage/profile_file.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/device_scale.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr UINT kTrayIconId = 153;
constexpr UINT kTrayMessage = WM_USER + 1;
// The shell's events, posted from its threads to the window's.
constexpr UINT kRedrawMessage = WM_APP + 1;
constexpr UINT kDriverStateMessage = WM_APP + 2;
constexpr UINT kMouseRemovedMessage = WM_APP + 3;
constexpr UINT kShowWindowMessage = WM_APP + 4;
constexpr UINT kMouseArrivedMessage = WM_APP + 5;
// The tray menu's commands.
constexpr UINT kExitCommand = 32800;
constexpr UINT kShowCommand = 32801;
constexpr UINT kStartWithDesktopCommand = 32802;
constexpr UINT kShowNoticesCommand = 32803;
constexpr UINT kApplicationsCommand = 32804;

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// The program's own file, for the Run value that starts it at login.
std::filesystem::path programFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);  // long paths are not cut
    }
}

void complain(const std::string& text) {
    std::fprintf(stderr, "tarvik-mouse: %s\n", text.c_str());
    std::fflush(stderr);
}

// The shell's events come from its threads; each becomes a message to the
// window. Once detached, nothing more is passed on.
class WindowEvents final : public ShellEvents {
  public:
    void attach(HWND window) {
        std::lock_guard lock(mutex_);
        window_ = window;
    }
    void detach() {
        std::lock_guard lock(mutex_);
        window_ = nullptr;
    }

    void redraw() override { post(kRedrawMessage); }
    void driverStateChanged() override { post(kDriverStateMessage); }
    void mouseRemoved() override { post(kMouseRemovedMessage); }
    void mouseArrived() override { post(kMouseArrivedMessage); }
    bool showWindow() override { return post(kShowWindowMessage); }

  private:
    bool post(UINT message) {
        std::lock_guard lock(mutex_);
        return window_ && PostMessageW(window_, message, 0, 0);
    }

    std::mutex mutex_;
    HWND window_ = nullptr;
};

// The window and everything its messages reach.
class ProgramWindow {
  public:
    ProgramWindow(AppShell& shell, WindowEvents& events, const ImageDecoder& decoder,
                  Launcher& launcher, const Clock& clock)
        : shell_(shell), events_(events), decoder_(decoder), launcher_(launcher), clock_(clock) {}

    bool create(HINSTANCE instance) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &ProgramWindow::procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hIcon = icon_;
        windowClass.hIconSm = smallIcon_;
        windowClass.lpszClassName = kMainWindowClass;
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, L"",
                                  WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0, 0, 1,
                                  1, nullptr, nullptr, instance, this);
        if (!window_) {
            return false;
        }
        addAboutItem(window_);
        // Texts at the window's DPI from the first paint on.
        fonts_.setScale(windowScale(window_));
        host_.emplace(window_, TrayIconSettings{kTrayIconId, kTrayMessage, smallIcon_, L""},
                      fonts_);
        mainWindow_.emplace(MainWindow::Services{shell_, decoder_, *host_, launcher_,
                                                 std::string(webSiteAddress())});
        macroEditing_.emplace(window_, fonts_, shell_, *host_, *mainWindow_, clock_);
        events_.attach(window_);
        return true;
    }

    HWND handle() const { return window_; }
    Win32WindowHost& host() { return *host_; }
    MainWindow& mainWindow() { return *mainWindow_; }

    void setTitle(std::string_view title) { host_->setTitle(title); }
    void setMouseWait(MouseWait* wait) { mouseWait_ = wait; }
    void setAutostart(Autostart* autostart) { autostart_ = autostart; }

    // Waiting for the mouse shows in the tray's tip (and the status line).
    void showWaiting(bool waiting) {
        const std::string title = mainWindow_->title();
        host_->setTrayTip(waiting ? title + " - " + shell_.text(UserText::WaitingForMouse) : title);
        mainWindow_->redraw();
    }
    // What went wrong at the start is told once, when the window first shows
    // (started hidden: when it is first brought out of the tray).
    void tellNotices() {
        if (!std::exchange(noticesTold_, true)) {
            host_->startTimer(0ms, [this] { mainWindow_->tellNotices(); });
        }
    }
    void showWindow() {
        host_->showWindow();
        tellNotices();
    }

    // Sizes the window from the skin's shape at the window's scale, centred
    // on the screen, and cuts it to the shape.
    void applyShape() {
        const double scale = fonts_.scale();
        const WindowShape& shape = mainWindow_->shape();
        const int width = deviceCoordinate(shape.windowImageSize.width, scale);
        const int height = deviceCoordinate(shape.windowImageSize.height, scale);
        const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
        const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
        layOut(x, y);
    }

    // The window at another scale, at the place Windows suggests for it (the
    // window moved to a monitor of another DPI, or the DPI changed).
    void changeScale(double scale, const RECT& suggested) {
        fonts_.setScale(scale);
        layOut(suggested.left, suggested.top);
        if (macroEditing_) {
            macroEditing_->scaleChanged();
        }
        InvalidateRect(window_, nullptr, FALSE);
    }

    void layOut(int x, int y) {
        const double scale = fonts_.scale();
        const WindowShape& shape = mainWindow_->shape();
        width_ = deviceCoordinate(shape.windowImageSize.width, scale);
        height_ = deviceCoordinate(shape.windowImageSize.height, scale);
        canvas_.emplace(width_, height_, fonts_);
        SetWindowPos(window_, nullptr, x, y, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
        UniqueRegion region = regionFromSpans(deviceRegion(shape.windowShape, scale));
        if (region && SetWindowRgn(window_, region.get(), TRUE)) {
            region.release();
        }
    }

    // A point of the window's client area in the layout's logical pixels.
    std::int32_t logicalX(LPARAM lParam) const {
        return logicalCoordinate(GET_X_LPARAM(lParam), fonts_.scale());
    }
    std::int32_t logicalY(LPARAM lParam) const {
        return logicalCoordinate(GET_Y_LPARAM(lParam), fonts_.scale());
    }

    // The end, once, whatever asked for it: the close sequence, or, when the
    // mouse is gone, nothing more to it and the window closes at once.
    void end(bool mouseRemoved) {
        if (ended_) {
            return;
        }
        ended_ = true;
        // No hook stays installed, whatever ends the program.
        if (macroEditing_) {
            macroEditing_->end();
        }
        events_.detach();
        server.reset();
        host_->endMessages();
        host_->removeTrayIcon();
        if (mouseRemoved) {
            shell_.endAfterRemoval();
            complain(shell_.text(UserText::MouseRemoved));
            exitStatus_ = 1;
        } else {
            shell_.close();
        }
        destroy();
    }
    void closeSequence() { end(false); }
    void endAfterRemoval() { end(true); }
    // Whether the end has come (a WM_CLOSE dispatched by a message box of
    // the start-up, say), and the exit status it leaves.
    bool ended() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

    // Runs the messages until the window is gone.
    int run() {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (macroEditing_ && macroEditing_->swallows(message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return exitStatus_;
    }

    std::unique_ptr<OwnerServer> server;

  private:
    void destroy() {
        if (window_) {
            // The host's timers and tray icon go with the window.
            ShowWindow(window_, SW_HIDE);
            DestroyWindow(window_);
        }
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ProgramWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self || !self->mainWindow_) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        return self->handle(message, wParam, lParam);
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        // The items of the program's menus (tray, event list) draw themselves.
        if (CKelMenu::handleMenuItemMessage(message, wParam, lParam, result) ||
            host_->handleMessage(message, wParam, lParam, result) ||
            (macroEditing_ && macroEditing_->handleMessage(message, wParam, lParam, result))) {
            return result;
        }
        MainWindow& main = *mainWindow_;
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window_, &paint);
                if (canvas_ && canvas_->valid()) {
                    main.paint(*canvas_);
                    BitBlt(dc, 0, 0, width_, height_, canvas_->dc(), 0, 0, SRCCOPY);
                }
                EndPaint(window_, &paint);
                return 0;
            }
            case WM_ERASEBKGND:
                return TRUE;
            case WM_DPICHANGED:
                changeScale(deviceScaleOfDpi(HIWORD(wParam)),
                            *reinterpret_cast<const RECT*>(lParam));
                return 0;
            case WM_MOUSEMOVE:
                main.pointerMoved(logicalX(lParam), logicalY(lParam));
                return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                pressed_ = true;
                SetCapture(window_);
                main.buttonPressed(logicalX(lParam), logicalY(lParam));
                return 0;
            case WM_LBUTTONUP:
                if (pressed_) {
                    pressed_ = false;
                    main.buttonReleased(logicalX(lParam), logicalY(lParam));
                }
                if (GetCapture() == window_) {
                    ReleaseCapture();
                }
                return 0;
            case WM_CAPTURECHANGED:
                // The release will not come here (a drag, another window).
                if (pressed_) {
                    pressed_ = false;
                    main.pointerReleaseLost();
                }
                return 0;
            case kTrayMessage:
                return trayCallback(wParam, lParam);
            case WM_COMMAND:
                if (LOWORD(wParam) == kShowCommand) {
                    showWindow();
                } else if (LOWORD(wParam) == kExitCommand) {
                    closeSequence();
                } else if (LOWORD(wParam) == kApplicationsCommand) {
                    showApplicationsDialog(IsWindowVisible(window_) ? window_ : nullptr,
                                           applicationsOperations(shell_));
                } else if (LOWORD(wParam) == kStartWithDesktopCommand && autostart_) {
                    if (const auto problem = autostart_->setEnabled(!autostart_->enabled())) {
                        host_->showMessage(*problem);
                    }
                } else if (LOWORD(wParam) == kShowNoticesCommand) {
                    if (ShellResult kept = shell_.setNoticesShown(!shell_.noticesShown()); !kept) {
                        host_->showMessage(kept.message);
                    }
                }
                return 0;
            case WM_SYSCOMMAND:
                if (isAboutCommand(wParam)) {
                    showAboutBox(window_, shell_.language());
                    return 0;
                }
                if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                    ShowWindow(window_, SW_MINIMIZE);
                    return 0;
                }
                break;
            case WM_POWERBROADCAST:
                // The mouse may have lost its settings while the computer
                // slept: send them again on the way back, and only then.
                if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) {
                    if (ShellResult sent = shell_.sendConfiguration(); !sent) {
                        complain(sent.message);
                    }
                }
                break;
            case WM_QUERYDRAGICON:
                return reinterpret_cast<LRESULT>(icon_);
            case kRedrawMessage:
                main.redraw();
                return 0;
            case kDriverStateMessage:
                main.driverStateChanged();
                return 0;
            case kMouseRemovedMessage:
                if (ended_) {
                    return 0;
                }
                if (!mouseWait_ || mouseWait_->mouseRemoved() == MouseWait::Step::End) {
                    endAfterRemoval();
                } else {
                    complain(shell_.text(UserText::MouseRemoved));
                    showWaiting(true);
                }
                return 0;
            case kMouseArrivedMessage:
                if (!ended_ && mouseWait_) {
                    ShellResult sent;
                    if (mouseWait_->mouseArrived(sent) == MouseWait::Step::Working) {
                        showWaiting(false);
                        main.driverStateChanged();
                    }
                    if (!sent) {
                        complain(sent.message);
                    }
                }
                return 0;
            case kShowWindowMessage:
                showWindow();
                return 0;
            case WM_CLOSE:
                closeSequence();
                return 0;
            case WM_DESTROY:
                // closeWindow() of the host destroys the window directly.
                closeSequence();
                events_.detach();
                window_ = nullptr;
                PostQuitMessage(exitStatus_);
                return 0;
            default:
                break;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    LRESULT trayCallback(WPARAM wParam, LPARAM lParam) {
        if (wParam != kTrayIconId) {
            return 1;
        }
        if (lParam == WM_LBUTTONDBLCLK) {
            showWindow();
        } else if (lParam == WM_RBUTTONUP) {
            POINT cursor{};
            GetCursorPos(&cursor);
            SetForegroundWindow(window_);
            // The menu takes its words from the program's language each time.
            const UiLanguage language = shell_.language();
            const std::string show = userText(UserText::TrayShowWindow, language);
            const std::string exit = userText(UserText::TrayExitDriver, language);
            // Read each time: the Task Manager may have turned it off meanwhile.
            const bool starts = autostart_ && autostart_->enabled();
            const std::string start = std::string(starts ? "\u221A " : "    ") +
                                      userText(UserText::TrayStartWithDesktop, language);
            const bool noticesShown = shell_.noticesShown();
            const std::string notices = std::string(noticesShown ? "\u221A " : "    ") +
                                        userText(UserText::TrayShowNotices, language);
            std::vector<MenuItem> items = {
                {show, kShowCommand, {}},
                {exit, kExitCommand, {}},
                {notices, kShowNoticesCommand, {}},
                {userText(UserText::TrayApplications, language), kApplicationsCommand, {}}};
            if (autostart_) {
                items.push_back({start, kStartWithDesktopCommand, {}});
            }
            if (trayMenu_.load(items)) {
                CheckMenuItem(trayMenu_.handle(), kStartWithDesktopCommand,
                              MF_BYCOMMAND | (starts ? MF_CHECKED : MF_UNCHECKED));
                CheckMenuItem(trayMenu_.handle(), kShowNoticesCommand,
                              MF_BYCOMMAND | (noticesShown ? MF_CHECKED : MF_UNCHECKED));
                TrackPopupMenu(trayMenu_.handle(), TPM_LEFTBUTTON, cursor.x, cursor.y, 0, window_,
                               nullptr);
            }
        }
        return 0;
    }

    AppShell& shell_;
    WindowEvents& events_;
    const ImageDecoder& decoder_;
    Launcher& launcher_;
    const Clock& clock_;
    HICON icon_ = loadProgramIcon(GetModuleHandleW(nullptr));
    HICON smallIcon_ = loadProgramIcon(GetModuleHandleW(nullptr), SM_CXSMICON);
    HWND window_ = nullptr;
    GdiFonts fonts_;
    std::optional<Win32WindowHost> host_;
    std::optional<MainWindow> mainWindow_;
    // The macro editor and the recorder go before the window's behaviour.
    std::optional<MacroEditing> macroEditing_;
    std::optional<GdiCanvas> canvas_;
    CKelMenu trayMenu_;
    MouseWait* mouseWait_ = nullptr;
    Autostart* autostart_ = nullptr;
    bool noticesTold_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool pressed_ = false;
    bool ended_ = false;
    int exitStatus_ = 0;
};

int run(HINSTANCE instance) {
    const std::optional<WindowOptions> options = parseWindowOptions(utf8CommandLine(0, nullptr));
    if (!options) {
        complain(kWindowUsage);
        return 2;
    }
    const FileLocations files = fileLocations(*options);
    const ProgramPaths& paths = files.paths;
    // Made before anything reads the user's files; said in the shipped
    // settings' language when it fails.
    const OperationResult userFolder =
        prepareUserFolder(files, languageIn(ProgramPaths{paths.dataFolder}));
    const UiLanguage startLanguage = languageIn(paths);
    if (!userFolder) {
        complain(userFolder.message);
        MessageBoxW(nullptr, widen(userFolder.message).c_str(), L"tarvik-mouse", MB_OK);
        return 1;
    }

    Ownership owner =
        becomeOwner(makeSystemOwnerChannel(), options->virtualMouse, startLanguage, complain);
    if (owner.exitStatus) {
        return *owner.exitStatus;
    }

    WindowServices services = makeWindowServices(options->virtualMouse, options->hidden);
    auto& [hid, problem, synth, launcher, clock, desktop, decoder, focus] = services;

    if (!hid) {
        // Nothing is written: the program ends before the files are read.
        const std::string message = noMouseMessage(startLanguage, problem);
        complain(message);
        if (options->hidden) {
            return 1;  // started at login: no message box to answer
        }
        MessageBoxW(nullptr, widen(message).c_str(), L"tarvik-mouse", MB_OK);
        return 1;
    }
    if (!synth->available()) {
        complain(synth->problem());
    }

    // Declared so that they go in reverse: the window first, the shell (its
    // threads stopped) after it, the events it reports to last.
    WindowEvents events;
    NoticeWindow notices;
    AppShell shell(
        paths, ShellServices{*hid, *synth, *launcher, *clock, desktop.get(), &notices, focus.get()},
        &events);
    ProgramWindow window(shell, events, *decoder, *launcher, *clock);
    if (!window.create(instance)) {
        complain("cannot create the window");
        return 1;
    }
    MouseWait mouseWait(shell, options->hidden);
    window.setMouseWait(&mouseWait);
    const std::unique_ptr<Autostart> autostart = makeSystemAutostart(programFile());
    window.setAutostart(autostart.get());

    // The start-up order: files, threads, the window's skin and shape, the
    // mouse, 5 ms, the first send step. A message box of the start-up
    // dispatches the window's messages: a WM_CLOSE among them has run the
    // close sequence, and start-up goes no further.
    if (ShellResult loaded = shell.loadFiles(); !loaded) {
        window.host().showMessage(loaded.message);
        window.closeSequence();
        return 1;
    }
    shell.startThreads();
    window.setTitle(window.mainWindow().title());
    if (!window.mainWindow().loadSkin()) {
        // The missing file has been named in a message box.
        window.closeSequence();
        return 1;
    }
    if (window.ended()) {
        return window.exitStatus();
    }
    window.applyShape();
    if (const auto macroProblem = shell.macroFileProblem()) {
        complain(*macroProblem);
    }
    ShellResult connected;
    switch (mouseWait.connectAtStart(connected)) {
        case MouseWait::Step::End:
            window.host().showMessage(connected.message);
            window.closeSequence();
            return 1;
        case MouseWait::Step::Waiting:
            // Quietly: the mouse may come later (a receiver, a KVM switch).
            complain(connected.message);
            window.showWaiting(true);
            break;
        case MouseWait::Step::Working:
            sendFirstConfiguration(shell, *clock, complain);
            break;
    }
    noticeMachineProblem(shell, *options, complain);

    // tarvikctl and a second start reach this owner from here on.
    if (owner.lock) {
        std::string error;
        window.server = owner.channel->serve(
            *owner.lock,
            [&shell](const std::string& request) {
                return encodeReply(carryOutRequest(shell, decodeRequest(request)));
            },
            error);
        if (!window.server) {
            complain(error);
        }
    }

    // Nothing shows once the end has come, whichever step let it in.
    if (window.ended()) {
        return window.exitStatus();
    }
    if (!options->hidden) {
        ShowWindow(window.handle(), SW_SHOW);
        UpdateWindow(window.handle());
        window.tellNotices();
    } else if (!window.host().hideToTray()) {
        // No notification area to wait in: minimised, so that it can be found.
        ShowWindow(window.handle(), SW_SHOWMINNOACTIVE);
    }
    const int status = window.run();
    window.closeSequence();
    return status;
}

}  // namespace
}  // namespace tarvik

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return tarvik::run(instance);
}
