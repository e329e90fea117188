// The program in front on Windows: a WinEvent hook for
// EVENT_SYSTEM_FOREGROUND, out of context, on a thread of the source's own
// that runs the hook's message loop; the foreground window's process gives
// the executable (QueryFullProcessImageNameW) and the window its class.
// Wine raises no EVENT_SYSTEM_FOREGROUND, so the thread also looks at the
// foreground window now and then; a change is reported once, whichever way
// it is seen first.
#include <windows.h>

#include <future>
#include <mutex>
#include <thread>

#include "core/text.h"
#include "platform/system.h"

namespace tarvik {

namespace {

class ForegroundFocusSource;

// A WinEvent procedure is told nothing of whom it belongs to: the one
// running source of the process is found here.
std::mutex gSourceMutex;
ForegroundFocusSource* gSource = nullptr;

// Well under the 300 ms a focus must last to count.
constexpr UINT kLookAgainMs = 200;

std::string executableOf(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    std::string name;
    if (QueryFullProcessImageNameW(process, 0, path, &length)) {
        std::wstring_view full(path, length);
        if (const auto slash = full.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
            full.remove_prefix(slash + 1);
        }
        name = utf16ToUtf8(std::u16string(full.begin(), full.end()));
    }
    CloseHandle(process);
    return name;
}

FocusedProgram programOf(HWND window) {
    FocusedProgram program;
    if (window == nullptr) {
        return program;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    program.processId = pid;
    program.executable = executableOf(pid);
    wchar_t windowClass[256];
    if (const int length = GetClassNameW(window, windowClass, 256); length > 0) {
        program.windowClass = utf16ToUtf8(std::u16string(windowClass, windowClass + length));
    }
    return program;
}

class ForegroundFocusSource final : public FocusSource {
  public:
    ~ForegroundFocusSource() override { stop(); }

    bool start(Listener listener) override {
        const std::lock_guard lock(mutex_);
        if (thread_.joinable()) {
            return false;
        }
        {
            const std::lock_guard sourceLock(gSourceMutex);
            if (gSource != nullptr) {
                return false;
            }
            gSource = this;
            listener_ = std::move(listener);
        }
        std::promise<bool> hooked;
        std::future<bool> result = hooked.get_future();
        thread_ = std::thread([this, hooked = std::move(hooked)]() mutable { run(hooked); });
        if (!result.get()) {
            thread_.join();
            release();
            return false;
        }
        return true;
    }

    void stop() override {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        release();
    }

    std::string_view kind() const override { return "Windows"; }
    std::uint32_t ownProcessId() const override { return GetCurrentProcessId(); }

  private:
    static void CALLBACK foregroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG,
                                           DWORD, DWORD) {
        if (object == OBJID_WINDOW) {
            report(window);
        }
    }

    // On the source's thread only.
    static void report(HWND window) {
        const std::lock_guard lock(gSourceMutex);
        if (gSource == nullptr || !gSource->listener_ || window == gSource->front_) {
            return;
        }
        gSource->front_ = window;
        gSource->listener_(programOf(window));
    }

    void run(std::promise<bool>& hooked) {
        threadId_ = GetCurrentThreadId();
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        HWINEVENTHOOK hook =
            SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                            foregroundChanged, 0, 0, WINEVENT_OUTOFCONTEXT);
        hooked.set_value(hook != nullptr);
        if (hook == nullptr) {
            return;
        }
        // What is in front already.
        report(GetForegroundWindow());
        const UINT_PTR timer = SetTimer(nullptr, 0, kLookAgainMs, nullptr);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_TIMER && message.hwnd == nullptr) {
                report(GetForegroundWindow());
                continue;
            }
            DispatchMessageW(&message);
        }
        KillTimer(nullptr, timer);
        UnhookWinEvent(hook);
    }

    void release() {
        const std::lock_guard sourceLock(gSourceMutex);
        gSource = nullptr;
        listener_ = nullptr;
        front_ = nullptr;
    }

    std::mutex mutex_;  // start and stop
    Listener listener_;
    // The window last reported, under gSourceMutex.
    HWND front_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<FocusSource> makeSystemFocusSource() {
    return std::make_unique<ForegroundFocusSource>();
}

}  // namespace tarvik
