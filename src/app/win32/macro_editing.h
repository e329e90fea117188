// The advanced page's macro editing in tarvik-mouse.exe: the recorder on the
// low-level keyboard hook, the macro editor, and its native controls, wired
// to the main window. The keys the hook catches come to the window thread as
// functions queued behind one private message.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/win32/gdi_canvas.h"
#include "app/win32/macro_editor_view.h"
#include "platform/clock.h"
#include "platform/keyboard_capture.h"
#include "recorder/macro_recorder.h"
#include "ui/macro_editor/macro_editor.h"
#include "ui/main_window/main_window.h"
#include "ui/program_operations.h"
#include "ui/window_host.h"

namespace tarvik {

// Functions to run on a window's thread: post() may be called from any
// thread; each call posts `message` (carrying nothing) to the window, whose
// procedure calls runQueued(). Once detached, nothing more is posted or run.
class WindowThreadQueue {
  public:
    WindowThreadQueue(HWND window, UINT message) : window_(window), message_(message) {}

    void post(std::function<void()> function);
    void runQueued();
    void detach();
    UINT message() const { return message_; }

  private:
    std::mutex mutex_;
    HWND window_;
    UINT message_;
    std::deque<std::function<void()>> queued_;
};

class MacroEditing final : private MacroEditorEvents {
  public:
    // The private message that runs the queued functions.
    static constexpr UINT kRunQueuedMessage = WM_APP + 30;

    // `window` is the main window, `mainWindow` its behaviour; all outlive
    // this, and `clock` times the recorded keys.
    MacroEditing(HWND window, const GdiFonts& fonts, ProgramOperations& program, WindowHost& host,
                 MainWindow& mainWindow, const Clock& clock);
    // The editor and the recorder go first; the hook is removed.
    ~MacroEditing() override;
    MacroEditing(const MacroEditing&) = delete;
    MacroEditing& operator=(const MacroEditing&) = delete;

    // The main window's procedure hands its messages here before its own
    // handling; true when they were the controls' or the queue's.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Whether the message loop keeps this message from the main window and
    // its controls (Escape and Enter pressed, F10).
    bool swallows(const MSG& message) const;
    // The program ends: a recording stops (the hook is removed) and nothing
    // more comes from the hook's thread.
    void end();
    // The window's DPI changed: the controls move and take the new fonts.
    void scaleChanged() { view_.scaleChanged(); }

    bool recording() const { return recorder_.recording(); }

  private:
    // MacroEditorEvents
    void macroSelected(int row) override { editor_.macroSelected(row); }
    void eventListRightClicked(int row, bool inside) override {
        editor_.eventListRightClicked(row, inside);
    }
    void commandChosen(std::int32_t id) override { editor_.commandChosen(id); }
    void delayEditRequested(int row) override { editor_.delayEditRequested(row); }
    void delayEditEnded(bool keep, std::string_view text) override {
        editor_.delayEditEnded(keep, text);
    }

    HWND window_;
    MainWindow& mainWindow_;
    // Destroyed in reverse: the editor, the recorder (its capture stopped),
    // the view, the capture, then the queue the capture posted into.
    WindowThreadQueue queue_;
    std::unique_ptr<KeyboardCapture> capture_;
    Win32MacroEditorView view_;
    MacroRecorder recorder_;
    MacroEditor editor_;
};

}  // namespace tarvik
