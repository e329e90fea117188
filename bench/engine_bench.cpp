// The host side's timing: how soon a press becomes synthesised input, how
// soon a DPI step or a switch of configuration asks for its notice, how
// often the idle process wakes up, how exactly a macro keeps its delays, and
// what a send step costs. Figures are reported as counters; nothing here
// passes or fails on a time.
#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/macro_store.h"
#include "shell/app_shell.h"
#include "platform/system.h"
#include "platform/virtual/recording_desktop_settings.h"
#include "platform/virtual/recording_input_synth.h"
#include "platform/virtual/recording_launcher.h"
#include "platform/virtual/virtual_mouse.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using Clock_ = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

double micros(Clock_::duration d) {
    return duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

template <typename Condition>
void spinUntil(Condition condition) {
    while (!condition()) {
        std::this_thread::yield();
    }
}

// When each notice was asked for.
class TimedNotifier final : public Notifier {
  public:
    void show(const std::string&) override {
        std::lock_guard lock(mutex_);
        times_.push_back(Clock_::now());
        shown_.notify_all();
    }
    Clock_::time_point waitForNotice(std::size_t index) {
        std::unique_lock lock(mutex_);
        shown_.wait_for(lock, std::chrono::seconds(5), [&] { return times_.size() > index; });
        return times_.size() > index ? times_[index] : Clock_::now();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return times_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable shown_;
    std::vector<Clock_::time_point> times_;
};

// The host side against the in-process mouse, with a Ctrl+C on button 2,
// the next configuration on button 8, the built-in DPI down and up on
// buttons 6 and 7, sent and activated.
class Rig {
  public:
    enum class Engine { Waiting, Polling2ms };

    explicit Rig(Engine engine) {
        ConfigurationStore& s = store;
        s.load();
        DeviceSettings settings;
        settings.buttonFunction[1] = 31;
        settings.buttonFunction[7] = 40;
        s.state().settings = settings;
        // Every configuration keeps button 8 on the next one.
        IniDocument file;
        for (int n = 1; n <= kConfigurationCount; ++n) {
            writeConfiguration(file, configurationSection(n), settings);
        }
        saveIniFile(s.settingsFile(), file);
        if (engine == Engine::Waiting) {
            session.startThreads();
        } else {
            session.reader().start();
            polling = std::thread([this] {
                while (!stopPolling.load()) {
                    session.engine().runPass();
                    std::this_thread::sleep_for(milliseconds(2));
                }
            });
        }
        session.connect();
        session.sendConfiguration();
        mouse.release();
        spinUntil([&] { return session.driver().driverWorking.load(); });
    }
    ~Rig() {
        stopPolling = true;
        if (polling.joinable()) {
            polling.join();
        }
        session.stopThreads();
    }

    // From the press to the first synthesised event of its action. The
    // press comes at a random moment, as a person's does, not in step with
    // a polling loop.
    double pressToFirstEvent() {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const std::size_t before = synth.eventCount();
        const auto pressed = Clock_::now();
        mouse.press(2);
        synth.waitForEvents(before + 4, std::chrono::seconds(5));
        const SynthEvent first = synth.events()[before];
        spinUntil([&] { return !session.latch().pending(); });
        return micros(first.time - pressed);
    }

    // From the press of `button` to the notice of what it put in force.
    double pressToNotice(int button) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const std::size_t before = notifier.count();
        const auto pressed = Clock_::now();
        mouse.press(button);
        const auto noticed = notifier.waitForNotice(before);
        spinUntil([&] { return !session.latch().pending(); });
        // A switch of configuration waits for the activation again.
        mouse.release();
        spinUntil([&] { return session.driver().driverWorking.load(); });
        return micros(noticed - pressed);
    }

    TempFolder folder;
    VirtualMouse mouse;
    RecordingInputSynth synth;
    RecordingLauncher launcher;
    RecordingDesktopSettings desktop;
    TimedNotifier notifier;
    std::unique_ptr<Clock> clock = makeSteadyClock();
    AppShell session{ProgramPaths{folder.path()},
                     {mouse, synth, launcher, *clock, &desktop, &notifier},
                     nullptr};
    ConfigurationStore& store = session.store();
    MacroStore& macros = session.macros();
    std::thread polling;
    std::atomic<bool> stopPolling = false;
};

void BM_PressToFirstEvent(benchmark::State& state, Rig::Engine engine) {
    Rig rig(engine);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.push_back(rig.pressToFirstEvent());
    }
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = percentile(latencies, 0.99);
}
BENCHMARK_CAPTURE(BM_PressToFirstEvent, waiting_engine, Rig::Engine::Waiting)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PressToFirstEvent, polling_2ms, Rig::Engine::Polling2ms)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// Voluntary context switches of the whole process over 10 s, with the mouse
// connected, the driver working and nothing pressed.
void BM_IdleWakeups(benchmark::State& state, Rig::Engine engine) {
    Rig rig(engine);
    constexpr auto kWindow = std::chrono::seconds(10);
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::this_thread::sleep_for(kWindow);
        getrusage(RUSAGE_SELF, &after);
        state.counters["wakeups_per_s"] =
            static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / kWindow.count();
    }
}
BENCHMARK_CAPTURE(BM_IdleWakeups, waiting_engine, Rig::Engine::Waiting)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleWakeups, polling_2ms, Rig::Engine::Polling2ms)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A macro of 200 events with 5 ms after each: its length against the sum of
// its delays, and how late each event is against its own deadline. The
// "relative" variant sleeps each delay from the moment the event was sent,
// as plain Sleep() calls do, for comparison.
constexpr int kMacroEvents = 200;
constexpr int kMacroDelayMs = 5;

void reportMacroTiming(benchmark::State& state, const std::vector<Clock_::time_point>& sent,
                       Clock_::time_point start, Clock_::time_point end) {
    std::vector<double> lateness;
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const auto due = start + milliseconds(kMacroDelayMs * static_cast<int>(k));
        lateness.push_back(micros(sent[k] - due));
    }
    const double sum = kMacroEvents * kMacroDelayMs * 1000.0;
    state.counters["total_vs_sum_pct"] = 100.0 * (micros(end - start) - sum) / sum;
    state.counters["p99_lateness_us"] = percentile(lateness, 0.99);
}

void BM_MacroTiming(benchmark::State& state) {
    Rig rig(Rig::Engine::Waiting);
    MacroRecord macro;
    macro.setName("timing");
    macro.eventCount = kMacroEvents;
    for (int k = 0; k < kMacroEvents; ++k) {
        macro.setEvent(k, {'A', static_cast<std::uint8_t>(k % 2 == 0 ? kActionDown : kActionUp),
                           kMacroDelayMs});
    }
    rig.macros.loadFrom(std::vector<MacroRecord>{macro});
    for (auto _ : state) {
        rig.synth.clear();
        const auto start = Clock_::now();
        rig.session.engine().playMacro(0);
        const auto end = Clock_::now();
        std::vector<Clock_::time_point> sent;
        for (const SynthEvent& e : rig.synth.events()) {
            sent.push_back(e.time);
        }
        reportMacroTiming(state, sent, start, end);
    }
}
BENCHMARK(BM_MacroTiming)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MacroTimingRelativeSleeps(benchmark::State& state) {
    RecordingInputSynth synth;
    for (auto _ : state) {
        synth.clear();
        const auto start = Clock_::now();
        for (int k = 0; k < kMacroEvents; ++k) {
            synth.key({'A', 0x1E, k % 2 != 0, false});
            std::this_thread::sleep_for(milliseconds(kMacroDelayMs));
        }
        const auto end = Clock_::now();
        std::vector<Clock_::time_point> sent;
        for (const SynthEvent& e : synth.events()) {
            sent.push_back(e.time);
        }
        reportMacroTiming(state, sent, start, end);
    }
}
BENCHMARK(BM_MacroTimingRelativeSleeps)->Iterations(3)->Unit(benchmark::kMillisecond);

// From the mouse's report of a press to the notice being asked for: a DPI
// step (buttons 7 and 6 in turn, so that the level keeps moving) and the
// switch to the next configuration, which is a whole send step first. The
// goal is well under 50 ms.
void BM_PressToNotice(benchmark::State& state, bool nextConfiguration) {
    Rig rig(Rig::Engine::Waiting);
    std::vector<double> latencies;
    int press = 0;
    for (auto _ : state) {
        const int button = nextConfiguration ? 8 : (press++ % 2 == 0 ? 7 : 6);
        latencies.push_back(rig.pressToNotice(button));
    }
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = percentile(latencies, 0.99);
}
BENCHMARK_CAPTURE(BM_PressToNotice, dpi_step, false)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PressToNotice, next_configuration, true)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// One send step into the in-process mouse with the shipped settings file,
// and how many times it replaces that file (renames seen by inotify).
void BM_SendStep(benchmark::State& state) {
    Rig rig(Rig::Engine::Waiting);
    if (const auto shipped = readFileBytes(TARVIK_SHIPPED_SETTINGS)) {
        replaceFileAtomically(rig.store.settingsFile(), *shipped);
    }
    rig.store.load();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The creation of each temporary file is watched too: without an event
    // between them, inotify would merge two renames into one notice.
    inotify_add_watch(watch, rig.folder.path().c_str(), IN_CREATE | IN_MOVED_TO);
    long replacements = 0;
    // Counted after each send step, so that the notice queue never fills.
    const auto countReplacements = [&] {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                replacements += (event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                                std::string_view(event->name) == "config.ini";
                p += sizeof(inotify_event) + event->len;
            }
        }
    };
    for (auto _ : state) {
        rig.session.sendConfiguration();
        state.PauseTiming();
        countReplacements();
        state.ResumeTiming();
    }
    close(watch);
    state.counters["file_replacements_per_send"] =
        static_cast<double>(replacements) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SendStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvik
