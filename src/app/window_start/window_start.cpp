#include "app/window_start/window_start.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "app/doctor/doctor.h"
#include "core/user_texts.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "platform/machine_facts.h"
#include "platform/running_programs.h"
#include "platform/system.h"
#include "platform/virtual/reconnecting_mouse_backend.h"
#include "shell/app_shell.h"
#include "shell/shell_commands.h"
#include "storage/configuration_store.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace {
using namespace std::chrono_literals;
// How long a second start waits for an owner that holds the lock but does not
// listen yet (it is starting) or no more (it is ending).
constexpr auto kOwnerSettleTime = 3s;
constexpr auto kOwnerRetryInterval = 50ms;
// How often a program that waits for the virtual mouse looks for it.
constexpr auto kVirtualMouseRetryInterval = 200ms;
}  // namespace

std::optional<WindowOptions> parseWindowOptions(const std::vector<std::string>& args) {
    WindowOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kHiddenOption) {
            options.hidden = true;
        } else if ((arg == "--folder" || arg == "--virtual-mouse") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (arg == "--folder") {
                options.folder = pathFromUtf8(value);
            } else {
                options.virtualMouse = value;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

FileLocations fileLocations(const WindowOptions& options) {
    const std::filesystem::path exe = executableFolder();
    const InstalledFolders installed = installedFolders(exe);
    return resolveFileLayout(options.folder, {exe, installed.data, installed.user, nullptr});
}

UiLanguage languageIn(const ProgramPaths& paths) {
    ConfigurationStore store(paths.settingsFile());
    store.load();
    return store.language();
}

Ownership becomeOwner(std::unique_ptr<OwnerChannel> channel, const std::string& virtualMouse,
                      UiLanguage language,
                      const std::function<void(const std::string&)>& complain) {
    Ownership owner;
    owner.channel = std::move(channel);
    if (!owner.channel) {
        return owner;
    }
    const std::string name = ownerNameFor(mouseIdentity(virtualMouse));
    const auto request = encodeRequest({std::string(shell_request::kShowWindow)});
    const auto settleBy = std::chrono::steady_clock::now() + kOwnerSettleTime;
    for (;;) {
        OwnerLockResult lock = owner.channel->acquire(name);
        if (lock.status == OwnerLockStatus::Acquired) {
            owner.lock = std::move(lock.lock);
            return owner;
        }
        if (lock.status == OwnerLockStatus::Failed) {
            // Another owner may run unseen: never a second one.
            complain(userText(UserText::OwnerLockUnusable, language, {lock.message}));
            owner.exitStatus = 1;
            return owner;
        }
        const OwnerCallResult call = owner.channel->call(name, *request, kOwnerTransferTimeout);
        if (call.status == OwnerCallStatus::Replied) {
            const OperationResult reply = decodeReply(call.reply);
            if (!reply) {
                complain(reply.message);
            }
            owner.exitStatus = reply ? 0 : 1;
            return owner;
        }
        if (call.status != OwnerCallStatus::NoOwner ||
            std::chrono::steady_clock::now() > settleBy) {
            complain(userText(UserText::OwnerNotAnswering, language, {call.message}));
            owner.exitStatus = 1;
            return owner;
        }
        std::this_thread::sleep_for(kOwnerRetryInterval);
    }
}

WindowServices makeWindowServices(const std::string& virtualMouse, bool hidden) {
    WindowServices services;
    if (virtualMouse.empty()) {
        services.hid = makeSystemHidBackend();
    } else if (hidden) {
        services.hid = makeReconnectingMouseBackend(
            [virtualMouse] {
                std::string problem;
                return connectVirtualMouse(virtualMouse, problem);
            },
            kVirtualMouseRetryInterval);
    } else {
        services.hid = connectVirtualMouse(virtualMouse, services.problem);
    }
    services.synth = makeSystemInputSynth();
    services.launcher = makeSystemLauncher();
    services.clock = makeSteadyClock();
    services.desktop = makeSystemDesktopSettings();
    services.decoder = createImageDecoder();
    services.focus = makeSystemFocusSource();
    return services;
}

std::string_view webSiteAddress() {
    return TARVIK_WEB_ADDRESS;
}

std::string noMouseMessage(UiLanguage language, const std::string& problem) {
    std::string message = userText(UserText::NoMouse, language);
    if (!problem.empty()) {
        message += "\n" + problem;
    }
    return message;
}

void sendFirstConfiguration(AppShell& shell, Clock& clock,
                            const std::function<void(const std::string&)>& log) {
    clock.sleepUntil(clock.now() + std::chrono::milliseconds(5));
    if (ShellResult sent = shell.sendConfiguration(); !sent) {
        log(sent.message);
        if (!sent.noticed) {
            shell.addNotice(sent.message);
        }
    }
    // From here on the configuration follows the program in front.
    shell.startFollowingFocus();
}

ApplicationsOperations applicationsOperations(AppShell& shell) {
    return {
        .bindings = [&shell] { return shell.applicationBindings(); },
        .bind = [&shell](
                    const std::string& program,
                    int configuration) { return shell.bindApplication(program, configuration); },
        .unbind = [&shell](const std::string& program) { return shell.unbindApplication(program); },
        .runningPrograms = runningPrograms,
        .focusKind = std::string(shell.focusKind()),
        .language = shell.language(),
    };
}

void noticeMachineProblem(AppShell& shell, const WindowOptions& options,
                          const std::function<void(const std::string&)>& log) {
    if (!options.virtualMouse.empty()) {
        return;
    }
    if (auto lacking =
            windowStartProblem(gatherMachineFacts(), shell.desktopLimits(), shell.language())) {
        log(*lacking);
        shell.addNotice(std::move(*lacking));
    }
}

}  // namespace tarvik
