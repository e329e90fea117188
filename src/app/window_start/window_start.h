// What both window programs (tarvik-mouse on Linux and on Windows) do before
// their window exists: their options, the interface language to speak in, and
// becoming the one owner of the mouse, or asking the running owner to show
// its window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui_language.h"
#include "platform/clock.h"
#include "platform/desktop_settings.h"
#include "platform/focus_source.h"
#include "platform/hid_backend.h"
#include "platform/image_decoder.h"
#include "platform/input_synth.h"
#include "platform/launcher.h"
#include "platform/owner_channel.h"
#include "storage/file_layout.h"
#include "storage/settings_file.h"
#include "ui/applications_operations.h"

namespace tarvik {

inline constexpr const char* kWindowUsage =
    "usage: tarvik-mouse [--folder DIR] [--virtual-mouse ADDRESS] [--hidden]";

struct WindowOptions {
    std::filesystem::path folder;  // --folder DIR, empty when not given
    std::string virtualMouse;      // --virtual-mouse ADDRESS, empty for the mouse
    // --hidden (started at login): the window goes to the tray once the
    // configuration is sent, and a missing mouse is waited for.
    bool hidden = false;
};

// `args` with the program's name first; nothing when they are not the options.
std::optional<WindowOptions> parseWindowOptions(const std::vector<std::string>& args);

// The folders of the program's files: --folder, or this system's portable or
// installed layout (storage/file_layout.h).
FileLocations fileLocations(const WindowOptions& options);

// The language the settings file names (a missing or unreadable file: its
// default).
UiLanguage languageIn(const ProgramPaths& paths);

struct Ownership {
    std::unique_ptr<OwnerChannel> channel;
    std::unique_ptr<OwnerLock> lock;  // the owner's; none without a channel
    // A start that ends here: a second one that asked the owner to show
    // itself, or one that cannot tell whether an owner runs.
    std::optional<int> exitStatus;
};

// The owner's lock, or the exit status of a second start whose request to
// show the running owner's window was answered. A lock that cannot be made at
// all is said through `complain` and ends the start too (status 1): another
// owner might run where this one cannot see it.
Ownership becomeOwner(std::unique_ptr<OwnerChannel> channel, const std::string& virtualMouse,
                      UiLanguage language, const std::function<void(const std::string&)>& complain);

// The platform's services a window program runs on. `hid` is null when the
// mouse (or the virtual mouse at the address given) cannot be reached;
// `problem` may then say why.
struct WindowServices {
    std::unique_ptr<HidBackend> hid;
    std::string problem;
    std::unique_ptr<InputSynth> synth;
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<DesktopSettings> desktop;
    std::unique_ptr<ImageDecoder> decoder;
    std::unique_ptr<FocusSource> focus;
};
// Started hidden, the virtual mouse is waited for as the mouse is: it may
// come later, and come back after it was unplugged.
WindowServices makeWindowServices(const std::string& virtualMouse, bool hidden);

// The address the window's web-site entry opens, as the build set it; empty
// when it set none.
std::string_view webSiteAddress();

// What the user is told when no mouse can be reached, with the reason.
std::string noMouseMessage(UiLanguage language, const std::string& problem);

class AppShell;

// The first send step of a start that found the mouse, 5 ms after it was
// found. A failure goes to `log` and, unless the shell has told it already,
// is kept as a start-up notice. Then the configuration begins to follow the
// program in front.
void sendFirstConfiguration(AppShell& shell, Clock& clock,
                            const std::function<void(const std::string&)>& log);

// The dialog of application bindings changes them through the shell, as
// tarvikctl's changes are.
ApplicationsOperations applicationsOperations(AppShell& shell);

// What else this machine lacks, with its fix, kept as a start-up notice (and
// sent to `log`). Not with the virtual mouse: it stands in for the mouse on
// machines set up for tests, which lack the udev rule and uinput.
void noticeMachineProblem(AppShell& shell, const WindowOptions& options,
                          const std::function<void(const std::string&)>& log);

}  // namespace tarvik
