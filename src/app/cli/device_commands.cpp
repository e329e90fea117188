// The tarvikctl commands that change the configuration or need the mouse.
// They are carried out by the application shell: by the running owner of the
// mouse through its control channel, so that the running driver never acts
// on settings changed behind its back, or, with no owner running, in this
// process while it holds the owner's lock.
#include <condition_variable>
#include <deque>
#include <thread>

#include "app/cli/cli_command.h"
#include "shell/app_shell.h"
#include "shell/shell_commands.h"
#include "storage/profile_file.h"
#include "ui/desktop_limit_texts.h"

namespace tarvik::cli {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a command waits for an owner that holds the lock but does not
// listen yet (it is starting) or no more (it is ending).
constexpr auto kOwnerSettleTime = 3s;
constexpr auto kOwnerRetryInterval = 50ms;

// The mouse a command is about.
std::string mouseIdentity(const Command& command) {
    return tarvik::mouseIdentity(command.virtualMouseAddress);
}

UiLanguage languageOf(const Command& command) {
    ConfigurationStore store(command.paths.settingsFile());
    store.load();
    return store.language();
}

// The platform's services for one process that drives the mouse.
struct DeviceSet {
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<InputSynth> synth;
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<DesktopSettings> desktop;
    std::unique_ptr<FocusSource> focus;

    ShellServices services() {
        return ShellServices{*hid, *synth, *launcher, *clock, desktop.get(), nullptr, focus.get()};
    }
};

// Synthesises nothing: the commands that only send a configuration never
// press a key.
class NoInput final : public InputSynth {
  public:
    void key(const KeyStroke&) override {}
    void mouseButton(MouseButton, bool) override {}
    std::uint16_t scanCodeOf(std::uint8_t) const override { return 0; }
    bool available() const override { return false; }
};
class NoLauncher final : public Launcher {
  public:
    bool launch(LaunchTarget) override { return false; }
    bool lockScreen() override { return false; }
    bool openWebAddress(const std::string&) override { return false; }
};
class NoClock final : public Clock {
  public:
    TimePoint now() const override { return {}; }
    void sleepUntil(TimePoint) override {}
};

// The mouse's backend: the virtual mouse at --virtual-mouse, else the
// system's. Without one the user is told to plug the mouse in.
std::unique_ptr<HidBackend> openBackend(const Command& command, UiLanguage language) {
    const DeviceServices& devices = command.devices;
    std::string detail;
    std::unique_ptr<HidBackend> backend;
    if (!command.virtualMouseAddress.empty()) {
        detail = "this tarvikctl cannot reach a virtual mouse";
        if (devices.virtualMouse) {
            backend = devices.virtualMouse(command.virtualMouseAddress, detail);
        }
    } else if (devices.hidBackend) {
        backend = devices.hidBackend();
    }
    if (!backend) {
        std::string message = userText(UserText::NoMouse, language);
        if (!detail.empty()) {
            message += "\n" + detail;
        }
        throw CommandError{message};
    }
    return backend;
}

DeviceSet openDevices(const Command& command, UiLanguage language, bool hostFunctions) {
    const DeviceServices& devices = command.devices;
    DeviceSet set;
    set.hid = openBackend(command, language);
    if (hostFunctions) {
        if (!devices.inputSynth || !devices.launcher || !devices.clock) {
            throw CommandError{"this tarvikctl cannot carry out host functions"};
        }
        set.synth = devices.inputSynth();
        set.launcher = devices.launcher();
        set.clock = devices.clock();
    } else {
        set.synth = std::make_unique<NoInput>();
        set.launcher = std::make_unique<NoLauncher>();
        set.clock = std::make_unique<NoClock>();
    }
    if (devices.desktopSettings) {
        set.desktop = devices.desktopSettings();
    }
    if (hostFunctions && devices.focusSource) {
        set.focus = devices.focusSource();
    }
    return set;
}

int finish(const Command& command, const ShellResult& result) {
    if (!result) {
        throw CommandError{result.message, result.status == 0 ? 1 : result.status};
    }
    if (!result.message.empty()) {
        command.out << result.message << '\n';
    }
    return 0;
}

// No mouse at all: for the requests that only touch files.
class AbsentMouse final : public HidBackend {
  public:
    std::vector<HidCollectionInfo> enumerate() override { return {}; }
    std::unique_ptr<HidConnection> open(const HidCollectionInfo&, HidAccess, HidProblem*) override {
        return nullptr;
    }
    std::unique_ptr<HidWatch> watch(ChangeNotice) override { return nullptr; }
};

// With no owner running: the shell in this process, on the files and the
// mouse directly.
ShellResult carryOutHere(const Command& command, const std::vector<std::string>& words) {
    requireSettingsFile(command.paths);
    const UiLanguage language = languageOf(command);
    const bool needsMouse =
        words[0] != shell_request::kImportMacros && words[0] != shell_request::kApps;
    DeviceSet devices;
    if (needsMouse) {
        devices = openDevices(command, language, false);
    } else {
        devices.hid = std::make_unique<AbsentMouse>();
        devices.synth = std::make_unique<NoInput>();
        devices.launcher = std::make_unique<NoLauncher>();
        devices.clock = std::make_unique<NoClock>();
    }
    AppShell shell(command.paths, devices.services(), nullptr);
    if (ShellResult loaded = shell.loadFiles(); !loaded) {
        return loaded;
    }
    if (needsMouse) {
        if (ShellResult connected = shell.connect(false); !connected) {
            return connected;
        }
    }
    return carryOutRequest(shell, words);
}

// Sends a request to the running owner, or carries it out here when none
// runs, holding the owner's lock meanwhile so that no driver starts halfway.
int carryOut(const Command& command, std::vector<std::string> words) {
    const auto& channelFactory = command.devices.ownerChannel;
    const std::unique_ptr<OwnerChannel> channel = channelFactory ? channelFactory() : nullptr;
    if (!channel) {
        return finish(command, carryOutHere(command, words));
    }
    const std::string name = ownerNameFor(mouseIdentity(command));
    const auto request = encodeRequest(words);
    if (!request) {
        throw CommandError{"an argument holds a line break", 2};
    }
    const auto settleBy = std::chrono::steady_clock::now() + kOwnerSettleTime;
    for (;;) {
        OwnerLockResult lock = channel->acquire(name);
        if (lock.status == OwnerLockStatus::Failed) {
            // A driver may run unseen: nothing is changed behind its back.
            throw CommandError{
                userText(UserText::OwnerLockUnusable, languageOf(command), {lock.message})};
        }
        if (lock.status == OwnerLockStatus::Acquired) {
            return finish(command, carryOutHere(command, words));
        }
        const OwnerCallResult call = channel->call(name, *request, kOwnerTransferTimeout);
        if (call.status == OwnerCallStatus::Replied) {
            return finish(command, decodeReply(call.reply));
        }
        if (call.status != OwnerCallStatus::NoOwner ||
            std::chrono::steady_clock::now() > settleBy) {
            throw CommandError{
                userText(UserText::OwnerNotAnswering, languageOf(command), {call.message})};
        }
        std::this_thread::sleep_for(kOwnerRetryInterval);
    }
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(pathFromUtf8(path), error);
    return error ? path : pathToUtf8(absolute);
}

}  // namespace

int sendCommand(const Command& command) {
    requireArgs(command, 0, 0);
    return carryOut(command, {std::string(shell_request::kSend)});
}

int selectCommand(const Command& command) {
    requireArgs(command, 1, 1);
    return carryOut(command, {std::string(shell_request::kSelect), command.args[0]});
}

int setCommand(const Command& command) {
    if (command.args.empty()) {
        throw CommandError{"set needs KEY=VALUE", 2};
    }
    std::vector<std::string> words{std::string(shell_request::kSet)};
    words.insert(words.end(), command.args.begin(), command.args.end());
    return carryOut(command, words);
}

int importCommand(const Command& command) {
    requireArgs(command, 1, 1);
    return carryOut(command, {std::string(shell_request::kImport), absolutePath(command.args[0])});
}

int resetCommand(const Command& command) {
    requireArgs(command, 0, 0);
    return carryOut(command, {std::string(shell_request::kReset)});
}

int importMacrosCommand(const Command& command) {
    requireArgs(command, 1, 1);
    return carryOut(command,
                    {std::string(shell_request::kImportMacros), absolutePath(command.args[0])});
}

void sayKeyboardLayout(const Command& command, UiLanguage language) {
    if (!command.devices.keyboardLayout) {
        return;
    }
    if (const auto layout = command.devices.keyboardLayout()) {
        const LayoutDescription description = layout->describe();
        const UserText source = [&] {
            switch (description.source) {
                case LayoutSource::XServer:
                    return UserText::LayoutFromXServer;
                case LayoutSource::Compositor:
                    return UserText::LayoutFromCompositor;
                case LayoutSource::Environment:
                    return UserText::LayoutFromEnvironment;
                case LayoutSource::SystemFile:
                    return UserText::LayoutFromFile;
                case LayoutSource::ProgramInFront:
                    return UserText::LayoutOfProgramInFront;
                case LayoutSource::Default:
                    break;
            }
            return UserText::LayoutByDefault;
        }();
        command.out << userText(UserText::KeyboardLayoutInUse, language,
                                {description.name, userText(source, language, {description.file})})
                    << '\n';
    }
}

int appsCommand(const Command& command) {
    const std::string what = command.args.empty() ? "" : command.args[0];
    const std::size_t words = what == "add" ? 3 : what == "remove" ? 2 : 1;
    if (what != "list" && what != "add" && what != "remove") {
        throw CommandError{"apps needs list, add PROGRAM N or remove PROGRAM", 2};
    }
    requireArgs(command, words, words);
    std::vector<std::string> request{std::string(shell_request::kApps)};
    request.insert(request.end(), command.args.begin(), command.args.end());
    return carryOut(command, request);
}

int statusCommand(const Command& command) {
    requireArgs(command, 0, 0);
    requireSettingsFile(command.paths);
    ConfigurationStore store(command.paths.settingsFile());
    store.load();
    const UiLanguage language = store.language();
    const auto say = [&](UserText text, std::initializer_list<std::string_view> args = {}) {
        command.out << userText(text, language, args) << '\n';
    };
    const auto sayLimits = [&](const DesktopLimits& limits) {
        if (const auto reason = notAppliedText(limits.pointerSpeed)) {
            say(UserText::PointerSpeedLimit, {userText(*reason, language)});
        }
        if (const auto reason = notAppliedText(limits.wheelScrollLines)) {
            say(UserText::ScrollSpeedLimit, {userText(*reason, language)});
        }
    };
    const auto sayFocus = [&](std::string_view kind) {
        if (kind.empty()) {
            say(UserText::FocusNotAvailable);
        } else {
            say(UserText::FocusFollowed, {kind});
        }
    };
    const auto& channelFactory = command.devices.ownerChannel;
    const std::unique_ptr<OwnerChannel> channel = channelFactory ? channelFactory() : nullptr;
    if (channel) {
        const std::string name = ownerNameFor(mouseIdentity(command));
        const auto request = encodeRequest({std::string(shell_request::kStatus)});
        const OwnerCallResult call = channel->call(name, *request, kOwnerTransferTimeout);
        if (call.status == OwnerCallStatus::Replied) {
            const ShellResult reply = decodeReply(call.reply);
            const auto status = decodeStatus(reply.message);
            if (!reply || !status) {
                throw CommandError{userText(UserText::OwnerNotAnswering, language,
                                            {reply ? "no status" : reply.message})};
            }
            say(UserText::OwnerRuns);
            if (status->working) {
                say(UserText::DriverWorking);
            } else {
                say(UserText::ClickButtonToStart, {std::to_string(status->activationButton)});
            }
            if (status->application) {
                say(UserText::CurrentConfiguration,
                    {userText(UserText::ApplicationConfiguration, language,
                              {std::to_string(status->curConfig), status->application->program})});
                say(UserText::UserConfiguration, {std::to_string(status->userConfig)});
            } else {
                say(UserText::CurrentConfiguration, {std::to_string(status->curConfig)});
            }
            sayFocus(status->focusKind);
            sayLimits(status->desktop);
            sayKeyboardLayout(command, language);
            return 0;
        }
        if (call.status != OwnerCallStatus::NoOwner) {
            throw CommandError{userText(UserText::OwnerNotAnswering, language, {call.message})};
        }
    }
    say(UserText::NoOwnerRuns);
    say(UserText::CurrentConfiguration, {std::to_string(store.curConfig())});
    // What a driver started now would find.
    const auto focus = command.devices.focusSource ? command.devices.focusSource() : nullptr;
    sayFocus(focus ? focus->kind() : std::string_view());
    if (command.devices.desktopSettings) {
        if (const auto desktop = command.devices.desktopSettings()) {
            desktop->pointerSpeed();
            desktop->wheelScrollLines();
            sayLimits({desktop->pointerSpeedLimit(), desktop->wheelScrollLinesLimit()});
        }
    }
    sayKeyboardLayout(command, language);
    return 0;
}

namespace {

// What `run` waits for, and the driver states it reports.
class RunMonitor : public ShellEvents {
  public:
    enum class Kind { State, Stop, Removed };

    void driverStateChanged() override { push(Kind::State); }
    void mouseRemoved() override { push(Kind::Removed); }
    void stop() { push(Kind::Stop); }

    Kind next() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return !events_.empty(); });
        const Kind event = events_.front();
        events_.pop_front();
        return event;
    }

  private:
    void push(Kind event) {
        // Notified under the lock: `run` may end, and the monitor go, as
        // soon as it sees the event.
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        arrived_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Kind> events_;
};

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

}  // namespace

// The driver without a window: the one owner of the mouse, in the start-up
// order of the program; then host functions, macros and the requests of
// other tarvikctl commands until a stop request (the close sequence follows)
// or the mouse's removal (the end, at once).
int runCommand(const Command& command) {
    requireArgs(command, 0, 0);
    requireSettingsFile(command.paths);
    const UiLanguage language = languageOf(command);

    const auto& channelFactory = command.devices.ownerChannel;
    const std::unique_ptr<OwnerChannel> channel = channelFactory ? channelFactory() : nullptr;
    std::unique_ptr<OwnerLock> ownerLock;
    if (channel) {
        OwnerLockResult lock = channel->acquire(ownerNameFor(mouseIdentity(command)));
        if (lock.status == OwnerLockStatus::Held) {
            throw CommandError{userText(UserText::OwnerAlreadyRuns, language)};
        }
        if (lock.status == OwnerLockStatus::Failed) {
            throw CommandError{userText(UserText::OwnerLockUnusable, language, {lock.message})};
        }
        ownerLock = std::move(lock.lock);
    }

    DeviceSet devices = openDevices(command, language, true);
    if (!devices.synth->available()) {
        command.err << "tarvikctl: " << devices.synth->problem() << std::endl;
    }
    RunMonitor monitor;
    AppShell shell(command.paths, devices.services(), &monitor);
    if (ShellResult loaded = shell.loadFiles(); !loaded) {
        throw CommandError{loaded.message};
    }
    shell.startThreads();
    if (ShellResult connected = shell.connect(true); !connected) {
        shell.stopThreads();
        throw CommandError{connected.message};
    }
    if (const auto macroProblem = shell.macroFileProblem()) {
        command.err << "tarvikctl: " << *macroProblem << std::endl;
    }

    const StopConnection stopConnection(command.devices.stop, monitor);
    devices.clock->sleepUntil(devices.clock->now() + 5ms);
    if (ShellResult sent = shell.sendConfiguration(); !sent) {
        command.err << "tarvikctl: " << sent.message << std::endl;
    }
    shell.startFollowingFocus();

    // Other commands reach the driver from here on.
    std::unique_ptr<OwnerServer> server;
    if (ownerLock) {
        std::string error;
        server = channel->serve(
            *ownerLock,
            [&shell](const std::string& request) {
                return encodeReply(carryOutRequest(shell, decodeRequest(request)));
            },
            error);
        if (!server) {
            command.err << "tarvikctl: " << error << std::endl;
        }
    }

    std::string shown;
    for (;;) {
        const RunMonitor::Kind event = monitor.next();
        if (event == RunMonitor::Kind::Removed) {
            server.reset();
            shell.endAfterRemoval();
            command.err << "tarvikctl: " << shell.text(UserText::MouseRemoved) << std::endl;
            return 1;
        }
        if (event == RunMonitor::Kind::Stop) {
            break;
        }
        const DriverStatus status = shell.status();
        const std::string line = status.working
                                     ? shell.text(UserText::DriverWorking)
                                     : shell.text(UserText::ClickButtonToStart,
                                                  {std::to_string(status.activationButton)});
        if (line != shown) {
            command.out << line << std::endl;
            shown = line;
        }
    }
    server.reset();
    shell.close();
    return 0;
}

}  // namespace tarvik::cli
