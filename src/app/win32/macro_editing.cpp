#include "macro_editing.h"

#include <optional>
#include <utility>

#include "platform/system.h"
#include "recorder/key_filter.h"

namespace tarvik {

namespace {

std::optional<KeyMessage> keyMessage(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
            return KeyMessage::KeyDown;
        case WM_KEYUP:
            return KeyMessage::KeyUp;
        case WM_SYSKEYDOWN:
            return KeyMessage::SystemKeyDown;
        case WM_SYSKEYUP:
            return KeyMessage::SystemKeyUp;
        case WM_CHAR:
        case WM_SYSCHAR:
            return KeyMessage::Character;
        default:
            return std::nullopt;
    }
}

}  // namespace

// ---------------------------------------------------------------- queue

void WindowThreadQueue::post(std::function<void()> function) {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) {
        return;
    }
    queued_.push_back(std::move(function));
    // One message per function: a lost message (a full queue) leaves the
    // function for the next one.
    PostMessageW(window_, message_, 0, 0);
}

void WindowThreadQueue::runQueued() {
    for (;;) {
        std::function<void()> function;
        {
            const std::lock_guard lock(mutex_);
            if (window_ == nullptr || queued_.empty()) {
                return;
            }
            function = std::move(queued_.front());
            queued_.pop_front();
        }
        function();
    }
}

void WindowThreadQueue::detach() {
    const std::lock_guard lock(mutex_);
    window_ = nullptr;
    queued_.clear();
}

// ---------------------------------------------------------------- editing

MacroEditing::MacroEditing(HWND window, const GdiFonts& fonts, ProgramOperations& program,
                           WindowHost& host, MainWindow& mainWindow, const Clock& clock)
    : window_(window),
      mainWindow_(mainWindow),
      queue_(window, kRunQueuedMessage),
      capture_(makeSystemKeyboardCapture(clock)),
      view_(window, fonts),
      recorder_(program.macros(), *capture_,
                [this](std::function<void()> function) { queue_.post(std::move(function)); }),
      editor_(MacroEditor::Services{program, host, view_, recorder_,
                                    [&mainWindow](std::int32_t down, std::int32_t up) {
                                        mainWindow.setRecorderCounts(down, up);
                                    }}) {
    view_.setEvents(this);
    mainWindow_.setMacroControls(&editor_);
}

MacroEditing::~MacroEditing() {
    mainWindow_.setMacroControls(nullptr);
    view_.setEvents(nullptr);
    end();
}

void MacroEditing::end() {
    recorder_.endRecording();
    queue_.detach();
}

bool MacroEditing::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == kRunQueuedMessage) {
        queue_.runQueued();
        result = 0;
        return true;
    }
    return view_.handleMessage(message, wParam, lParam, result);
}

bool MacroEditing::swallows(const MSG& message) const {
    const std::optional<KeyMessage> key = keyMessage(message.message);
    if (!key || message.hwnd == nullptr ||
        (message.hwnd != window_ && IsChild(window_, message.hwnd) == FALSE)) {
        return false;
    }
    return windowSwallowsKey(*key, static_cast<std::uint32_t>(message.wParam));
}

}  // namespace tarvik
