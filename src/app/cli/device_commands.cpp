// The tarvikctl commands that need the mouse: the send step after a change of
// the configuration, and the driver without a window.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "app/cli/cli_command.h"
#include "app/cli/hid_problem_message.h"
#include "core/button_function.h"
#include "core/configuration_fields.h"
#include "core/configuration_rules.h"
#include "core/macro_store.h"
#include "core/text.h"
#include "device/configuration_sender.h"
#include "device/hid_link.h"
#include "engine/driver_session.h"
#include "storage/configuration_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"

namespace tarvik::cli {

namespace {

namespace fs = std::filesystem;

// A mouse that is there but cannot be opened would take nothing: said
// plainly, with the reason, rather than reported as sent.
void requireConnections(const HidLink& link, bool reading) {
    std::optional<HidProblem> problem = link.writeProblem();
    if (!problem && reading) {
        problem = link.readProblem();
    }
    if (problem) {
        throw CommandError{hidProblemMessage(*problem)};
    }
    if (!link.writeConnectionValid() || (reading && !link.readConnectionValid())) {
        throw CommandError{"the mouse at " + link.devicePath() + " cannot be opened"};
    }
}

// The store's hooks for a command: the factory reset's macros and send step.
class CommandHooks : public ConfigurationHooks {
  public:
    void resetMacros() override {
        if (onResetMacros) {
            onResetMacros();
        }
    }
    void sendConfiguration() override {
        if (onSend) {
            onSend();
        }
    }
    std::function<void()> onResetMacros;
    std::function<void()> onSend;
};

// The settings, the mouse and the send step of one device command.
class DeviceCommand {
  public:
    explicit DeviceCommand(const Command& command)
        : command_(command), store_(command.paths.settingsFile(), &hooks_) {
        requireSettingsFile(command.paths);
        if (!store_.load()) {
            throw CommandError{"cannot read " + pathToUtf8(store_.settingsFile())};
        }
    }

    ConfigurationStore& store() { return store_; }
    CommandHooks& hooks() { return hooks_; }
    UiLanguage language() const { return store_.language(); }

    // Finds the mouse. Without it the user is told to plug it in, and
    // nothing has been written.
    void connect() {
        backend_ = openBackend();
        link_ = std::make_unique<HidLink>(*backend_);
        if (!link_->discover()) {
            noMouse(unreadableDevicesMessage(link_->enumerationProblems()));
        }
        requireConnections(*link_, false);
        if (command_.devices.desktopSettings) {
            desktop_ = command_.devices.desktopSettings();
        }
        sender_.emplace(store_, *link_, driver_, desktop_.get(), nullptr);
    }

    SendResult sendConfiguration() { return sender_->sendConfiguration(); }

    // Says what went wrong in a send step, if anything did.
    void check(const SendResult& result) const {
        if (!result.settingsFileWritten) {
            throw CommandError{"cannot write " + pathToUtf8(store_.settingsFile())};
        }
        if (result.reportsFailed > 0) {
            throw CommandError{"the mouse took " + std::to_string(result.reportsSent) + " of " +
                               std::to_string(result.reportsSent + result.reportsFailed) +
                               " reports (was it unplugged?)"};
        }
    }

    // The mouse's backend: the virtual mouse at --virtual-mouse, else the
    // system's.
    std::unique_ptr<HidBackend> openBackend() const {
        const DeviceServices& devices = command_.devices;
        std::unique_ptr<HidBackend> backend;
        if (!command_.virtualMouseAddress.empty()) {
            std::string error = "this tarvikctl cannot reach a virtual mouse";
            if (devices.virtualMouse) {
                backend = devices.virtualMouse(command_.virtualMouseAddress, error);
            }
            if (!backend) {
                noMouse(error);
            }
        } else if (devices.hidBackend) {
            backend = devices.hidBackend();
        }
        if (!backend) {
            noMouse({});
        }
        return backend;
    }

    [[noreturn]] void noMouse(const std::string& detail) const {
        command_.err << noMouseMessage(language()) << '\n';
        if (!detail.empty()) {
            command_.err << detail << '\n';
        }
        throw CommandError{{}, 1};
    }

  private:
    const Command& command_;
    CommandHooks hooks_;
    ConfigurationStore store_;
    std::unique_ptr<HidBackend> backend_;
    std::unique_ptr<HidLink> link_;
    DriverState driver_;
    std::unique_ptr<DesktopSettings> desktop_;
    std::optional<ConfigurationSender> sender_;
};

// A whole decimal number as "%d" writes it, or nothing.
std::optional<std::int32_t> parseNumber(const std::string& text) {
    return parseWholeNumber(text);
}

int macroCountOf(const ProgramPaths& paths, UiLanguage language) {
    MacroStore macros;
    loadMacroFile(macros, paths.macroFile(language));
    return macros.count();
}

}  // namespace

int sendCommand(const Command& command) {
    requireArgs(command, 0, 0);
    DeviceCommand device(command);
    device.connect();
    device.check(device.sendConfiguration());
    return 0;
}

int selectCommand(const Command& command) {
    requireArgs(command, 1, 1);
    const auto n = parseNumber(command.args[0]);
    if (!n || *n < 1 || *n > kConfigurationCount) {
        throw CommandError{"configuration must be 1 to 5, not \"" + command.args[0] + "\"", 2};
    }
    DeviceCommand device(command);
    device.connect();
    device.store().select(*n);
    device.check(device.sendConfiguration());
    return 0;
}

int setCommand(const Command& command) {
    if (command.args.empty()) {
        throw CommandError{"set needs KEY=VALUE", 2};
    }
    DeviceCommand device(command);
    DeviceSettings settings = device.store().state().settings;
    const int macroCount = macroCountOf(command.paths, device.language());
    for (const std::string& assignment : command.args) {
        if (auto refused = applyConfigurationAssignment(settings, assignment, macroCount)) {
            throw CommandError{*refused, 2};
        }
    }
    if (auto broken = brokenConfigurationRule(settings)) {
        throw CommandError{*broken, 2};
    }
    device.connect();
    device.store().state().settings = settings;
    device.check(device.sendConfiguration());
    return 0;
}

int importCommand(const Command& command) {
    requireArgs(command, 1, 1);
    DeviceCommand device(command);
    device.connect();
    switch (device.store().importFrom(pathFromUtf8(command.args[0]))) {
        case ImportStatus::Imported:
            break;
        case ImportStatus::FileUnreadable:
            throw CommandError{"cannot read " + command.args[0]};
        case ImportStatus::NoConfigurationSection:
            throw CommandError{command.args[0] + " holds no exported configuration (Config7)"};
    }
    device.check(device.sendConfiguration());
    return 0;
}

int resetCommand(const Command& command) {
    requireArgs(command, 0, 0);
    DeviceCommand device(command);
    const UiLanguage language = device.language();
    MacroStore macros;
    const fs::path factoryMacros = command.paths.factoryMacroFile(language);
    if (loadMacroFile(macros, factoryMacros) != MacroFileStatus::Loaded) {
        throw CommandError{"no factory macro file " + pathToUtf8(factoryMacros)};
    }
    device.connect();
    bool macrosSaved = false;
    SendResult sent;
    device.hooks().onResetMacros = [&] {
        macrosSaved = saveMacroFile(macros, command.paths.macroFile(language));
    };
    device.hooks().onSend = [&] { sent = device.sendConfiguration(); };
    device.store().factoryReset();
    if (!macrosSaved) {
        throw CommandError{"cannot write " + pathToUtf8(command.paths.macroFile(language))};
    }
    device.check(sent);
    return 0;
}

namespace {

// What `run` waits for, and the driver states it reports.
class RunMonitor : public DriverHooks {
  public:
    struct Event {
        enum class Kind { State, Stop, Removed } kind;
        bool working = false;
        int button = 0;
    };

    void attach(const DriverState& driver) { driver_ = &driver; }

    // Called at the end of each send step, under the configuration lock, so
    // the state read here is the one that step left.
    void configurationSent() override {
        push({Event::Kind::State, driver_->driverWorking.load(), driver_->activationButton.load()});
    }
    void activated() override { push({Event::Kind::State, true, 0}); }
    void removed() override { push({Event::Kind::Removed}); }
    void stop() { push({Event::Kind::Stop}); }

    Event next() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !events_.empty(); });
        Event event = events_.front();
        events_.pop_front();
        return event;
    }

  private:
    void push(Event event) {
        // Notified under the lock: `run` may end, and the monitor go, as
        // soon as it sees the event.
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        arrived_.notify_one();
    }

    const DriverState* driver_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Event> events_;
};

std::string stateLine(const RunMonitor::Event& event) {
    return event.working ? "driver working"
                         : "click button " + std::to_string(event.button) + " to start";
}

// Connects a StopSignal to `run` for as long as it runs.
class StopConnection {
  public:
    StopConnection(StopSignal* signal, RunMonitor& monitor) : signal_(signal) {
        if (signal_) {
            signal_->setWake([&monitor] { monitor.stop(); });
        }
    }
    ~StopConnection() {
        if (signal_) {
            signal_->setWake(nullptr);
        }
    }
    StopConnection(const StopConnection&) = delete;
    StopConnection& operator=(const StopConnection&) = delete;

  private:
    StopSignal* signal_;
};

constexpr auto kWaitBeforeFirstSend = std::chrono::milliseconds(5);

}  // namespace

// The start-up order of the program, without its window: the reader and the
// engine threads, the settings and the macros, the mouse, 5 ms, the send
// step. Then host functions and macros until a stop request (the close
// sequence follows) or the mouse's removal (the end, at once).
int runCommand(const Command& command) {
    requireArgs(command, 0, 0);
    const DeviceServices& devices = command.devices;
    if (!devices.inputSynth || !devices.launcher || !devices.clock) {
        throw CommandError{"this tarvikctl cannot carry out host functions"};
    }
    DeviceCommand device(command);
    ConfigurationStore& store = device.store();
    const std::unique_ptr<HidBackend> backend = device.openBackend();
    const std::unique_ptr<InputSynth> synth = devices.inputSynth();
    const std::unique_ptr<Launcher> launcher = devices.launcher();
    const std::unique_ptr<Clock> clock = devices.clock();
    const std::unique_ptr<DesktopSettings> desktop =
        devices.desktopSettings ? devices.desktopSettings() : nullptr;
    if (!synth->available()) {
        command.err << "tarvikctl: " << synth->problem() << std::endl;
    }

    MacroStore macros;
    RunMonitor monitor;
    DriverSession session(store, macros, {*backend, *synth, *launcher, *clock, desktop.get()},
                          &monitor);
    monitor.attach(session.driver());
    session.startThreads();
    const fs::path macroFile = command.paths.macroFile(store.language());
    const bool macrosLoaded = loadMacroFile(macros, macroFile) == MacroFileStatus::Loaded;
    if (!session.connect()) {
        session.stopThreads();
        device.noMouse(unreadableDevicesMessage(session.link().enumerationProblems()));
    }
    requireConnections(session.link(), true);
    if (!macrosLoaded) {
        command.err << "tarvikctl: no macro file " << pathToUtf8(macroFile)
                    << "; macro buttons do nothing" << std::endl;
    }

    const StopConnection stopConnection(devices.stop, monitor);
    clock->sleepUntil(clock->now() + kWaitBeforeFirstSend);
    if (!session.sendConfiguration().settingsFileWritten) {
        command.err << "tarvikctl: cannot write " << pathToUtf8(store.settingsFile()) << std::endl;
    }

    std::string shown;
    for (;;) {
        const RunMonitor::Event event = monitor.next();
        if (event.kind == RunMonitor::Event::Kind::Removed) {
            session.stopThreads();
            command.err << "tarvikctl: the mouse was removed" << std::endl;
            return 1;
        }
        if (event.kind == RunMonitor::Event::Kind::Stop) {
            break;
        }
        if (const std::string line = stateLine(event); line != shown) {
            command.out << line << std::endl;
            shown = line;
        }
    }
    session.close();
    return 0;
}

}  // namespace tarvik::cli
