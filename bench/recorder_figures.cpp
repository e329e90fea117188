// How well recorded delays follow the keys as they were struck. Keys are
// synthesised with XTest on an X server of its own at random intervals, the
// X11 keyboard grab captures them, and the recorder runs on a window thread
// that is idle, or busy (a paint or a dialog of up to 30 ms before each key
// it handles). Side by side, two ways of timing an event:
//
//   struck   the capture's timestamp, taken where the key arrives (ours)
//   handled  the time the window thread gets round to the key
//
// Prints the error of each against the injected intervals, in milliseconds:
// median and p99 of |recorded - injected|. A figures program, not a test: it
// passes or fails on nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/macro_store.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/system.h"
#include "recorder/macro_recorder.h"
#include "tests/support/xvfb_server.h"

// X11 last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kKeysPerRecording = 30;  // 60 events
constexpr int kRecordings = 4;

// The window thread: runs what is posted, in order, after an optional busy spell.
class WindowThread {
  public:
    explicit WindowThread(std::chrono::milliseconds busiest) : busiest_(busiest) {
        thread_ = std::thread([this] { run(); });
    }
    ~WindowThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_all();
    }
    // Waits until everything posted so far has run.
    void drain() {
        std::mutex done;
        std::condition_variable finished;
        bool ran = false;
        post([&] {
            std::lock_guard lock(done);
            ran = true;
            finished.notify_all();
        });
        std::unique_lock lock(done);
        finished.wait(lock, [&] { return ran; });
    }
    // When each posted key was handled.
    std::vector<std::chrono::steady_clock::time_point> handled;

  private:
    void run() {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> busy(0, static_cast<int>(busiest_.count()));
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            if (busiest_.count() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(busy(random)));
            }
            work();
        }
    }

    std::chrono::milliseconds busiest_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

struct Errors {
    std::vector<double> struck, handled;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// One recording of random keystrokes; appends each event's errors.
bool recordOnce(Display* display, const std::string& name, std::chrono::milliseconds busiest,
                std::mt19937& random, Errors& errors) {
    const std::unique_ptr<Clock> clock = makeSteadyClock();
    const std::unique_ptr<KeyboardCapture> capture = makeX11KeyboardCapture(name, *clock);
    MacroStore store;
    store.addMacro("bench");
    WindowThread window(busiest);
    MacroRecorder recorder(store, *capture, [&](std::function<void()> work) {
        window.post([&window, work = std::move(work)] {
            window.handled.push_back(std::chrono::steady_clock::now());
            work();
        });
    });
    bool started = false;
    window.post([&] { started = recorder.start(0, "bench"); });
    window.drain();
    if (!started) {
        std::fprintf(stderr, "the capture did not start: %s\n", capture->problem().c_str());
        return false;
    }

    const KeyCode keys[] = {XKeysymToKeycode(display, XK_a), XKeysymToKeycode(display, XK_b),
                            XKeysymToKeycode(display, XK_c)};
    std::uniform_int_distribution<int> pause(15, 150);
    std::vector<std::chrono::steady_clock::time_point> struck;
    for (int i = 0; i < kKeysPerRecording; ++i) {
        const KeyCode key = keys[i % 3];
        for (const Bool down : {True, False}) {
            XTestFakeKeyEvent(display, key, down, CurrentTime);
            XSync(display, False);
            struck.push_back(std::chrono::steady_clock::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        }
    }
    // Every key handled, then the recording ends.
    for (int i = 0; i < 400 && recorder.recordCount() < static_cast<int>(struck.size()); ++i) {
        window.drain();
        std::this_thread::sleep_for(5ms);
    }
    window.post([&] { recorder.endRecording(); });
    window.drain();

    const auto macro = store.record(0);
    const int events =
        std::min<int>(macro ? macro->eventCount : 0, static_cast<int>(struck.size()));
    if (events < 2 || window.handled.size() < static_cast<std::size_t>(events)) {
        std::fprintf(stderr, "only %d events recorded\n", events);
        return false;
    }
    for (int k = 0; k + 1 < events; ++k) {
        const double injected = Ms(struck[k + 1] - struck[k]).count();
        const double recorded = macro->event(k).delay;
        // Whole milliseconds, cut as the recorder cuts them.
        const double handled = std::floor(Ms(window.handled[k + 1] - window.handled[k]).count());
        errors.struck.push_back(std::abs(recorded - injected));
        errors.handled.push_back(std::abs(handled - injected));
    }
    return true;
}

int run() {
    XvfbServer xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "Xvfb is needed\n");
        return 1;
    }
    Display* display = XOpenDisplay(xvfb.display().c_str());
    if (!display) {
        return 1;
    }
    std::mt19937 random(2026);
    std::printf("Recorded delays against injected intervals, |error| in ms (%d events each)\n",
                kRecordings * (2 * kKeysPerRecording - 1));
    std::printf("%-26s %14s %14s %14s %14s\n", "window thread", "struck median", "struck p99",
                "handled median", "handled p99");
    for (const auto busiest : {0ms, 30ms}) {
        Errors errors;
        for (int i = 0; i < kRecordings; ++i) {
            if (!recordOnce(display, xvfb.display(), busiest, random, errors)) {
                return 1;
            }
        }
        std::printf("%-26s %14.2f %14.2f %14.2f %14.2f\n",
                    busiest.count() == 0 ? "idle" : "busy up to 30 ms a key",
                    percentile(errors.struck, 0.5), percentile(errors.struck, 0.99),
                    percentile(errors.handled, 0.5), percentile(errors.handled, 0.99));
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace
}  // namespace tarvik

int main() {
    return tarvik::run();
}
