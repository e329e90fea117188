// The recorder's keyboard on Windows: a low-level keyboard hook, installed by
// a thread of the capture's own that does nothing but run the hook's message
// loop. So the hook is answered at once however busy the window thread is,
// and the system never removes it for answering too late.
#include <windows.h>

#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/system.h"
#include "platform/windows/own_input.h"

namespace tarvik {

namespace {

class HookKeyboardCapture;

// A low-level hook procedure is told nothing of whom it belongs to: the one
// running capture of the process is found here. Written only under
// gHookMutex; read by the hook procedure on the capture's thread.
std::mutex gHookMutex;
HookKeyboardCapture* gHookOwner = nullptr;

class HookKeyboardCapture final : public KeyboardCapture {
  public:
    explicit HookKeyboardCapture(const Clock& clock) : clock_(clock) {}
    ~HookKeyboardCapture() override { stop(); }
    HookKeyboardCapture(const HookKeyboardCapture&) = delete;
    HookKeyboardCapture& operator=(const HookKeyboardCapture&) = delete;

    bool start(std::function<void(const CapturedKey&)> deliver) override {
        const std::lock_guard lock(mutex_);
        if (thread_.joinable()) {
            setProblem("the keyboard is already being captured");
            return false;
        }
        {
            const std::lock_guard hookLock(gHookMutex);
            if (gHookOwner != nullptr) {
                setProblem("another capture of this program holds the keyboard");
                return false;
            }
            gHookOwner = this;
        }
        deliver_ = std::move(deliver);
        std::promise<DWORD> installed;  // the hook's error, 0 when it is in place
        std::future<DWORD> result = installed.get_future();
        // The thread owns the promise: it may still be inside set_value when
        // this thread wakes from get().
        thread_ =
            std::thread([this, installed = std::move(installed)]() mutable { run(installed); });
        const DWORD error = result.get();
        if (error != 0) {
            thread_.join();
            release();
            setProblem("the keyboard hook cannot be installed (error " + std::to_string(error) +
                       ")");
            return false;
        }
        setProblem({});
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

    Reach reach() const override { return Reach::Desktop; }

    std::string problem() const override {
        const std::lock_guard lock(problemMutex_);
        return problem_;
    }

  private:
    static LRESULT CALLBACK hookProcedure(int code, WPARAM message, LPARAM data) {
        // Only HC_ACTION carries a keystroke; anything else is passed on.
        if (code != HC_ACTION) {
            return CallNextHookEx(nullptr, code, message, data);
        }
        const auto* stroke = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        // The keys of a macro this program plays are neither recorded nor
        // kept from the program they are meant for; keys other programs
        // inject (an on-screen keyboard) are the user's.
        if ((stroke->flags & LLKHF_INJECTED) != 0 && stroke->dwExtraInfo == kOwnInputTag) {
            return CallNextHookEx(nullptr, code, message, data);
        }
        HookKeyboardCapture* owner = gHookOwner;  // set before the hook, cleared after it
        if (owner != nullptr) {
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            owner->deliver_({static_cast<std::uint8_t>(stroke->vkCode), down, owner->clock_.now()});
        }
        return 1;  // consumed: no program and no further hook sees the key
    }

    void run(std::promise<DWORD>& installed) {
        threadId_ = GetCurrentThreadId();
        // The thread's message queue, before anyone may post WM_QUIT to it.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, hookProcedure, GetModuleHandleW(nullptr), 0);
        if (hook == nullptr) {
            const DWORD error = GetLastError();
            installed.set_value(error != 0 ? error : ERROR_INVALID_FUNCTION);
            return;
        }
        installed.set_value(0);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        UnhookWindowsHookEx(hook);
    }

    void release() {
        const std::lock_guard hookLock(gHookMutex);
        gHookOwner = nullptr;
        deliver_ = nullptr;
    }

    void setProblem(std::string problem) {
        const std::lock_guard lock(problemMutex_);
        problem_ = std::move(problem);
    }

    const Clock& clock_;
    std::function<void(const CapturedKey&)> deliver_;
    std::mutex mutex_;  // start and stop
    mutable std::mutex problemMutex_;
    std::string problem_;
    DWORD threadId_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<KeyboardCapture> makeSystemKeyboardCapture(const Clock& clock) {
    return std::make_unique<HookKeyboardCapture>(clock);
}

}  // namespace tarvik
