// The command-line tool: the program's file operations, the device commands
// and the driver without a window.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/configuration_fields.h"  // configurationJson, used by `show`
#include "core/device_settings.h"
#include "platform/clock.h"
#include "platform/desktop_settings.h"
#include "platform/focus_source.h"
#include "platform/hid_backend.h"
#include "platform/input_synth.h"
#include "platform/keyboard_layout.h"
#include "platform/launcher.h"
#include "platform/machine_facts.h"
#include "platform/owner_channel.h"
#include "storage/file_layout.h"

namespace tarvik {

// The user's request to end `tarvikctl run` (SIGINT, SIGTERM or SIGHUP in
// main()).
class StopSignal {
  public:
    // From any thread, but not from a signal handler. Returns whether a
    // running command was listening.
    bool request();
    bool requested() const;
    // `wake` runs on request, at once if one was made already; nullptr
    // removes it, waiting for a wake that is running. A wake must not call
    // back into the signal.
    void setWake(std::function<void()> wake);

  private:
    mutable std::mutex mutex_;
    bool requested_ = false;
    std::function<void()> wake_;
};

// Where the device commands get the platform's services. main() passes the
// system's; tests pass the virtual mouse and recording fakes. A missing
// factory is a service this process does not have.
struct DeviceServices {
    std::function<std::unique_ptr<HidBackend>()> hidBackend;
    // The virtual mouse program at ADDRESS (--virtual-mouse); nothing, with
    // the reason in `error`, when it cannot be reached.
    std::function<std::unique_ptr<HidBackend>(const std::string& address, std::string& error)>
        virtualMouse;
    std::function<std::unique_ptr<InputSynth>()> inputSynth;
    std::function<std::unique_ptr<DesktopSettings>()> desktopSettings;
    // The keyboard layout keys are pressed and recorded by.
    std::function<std::unique_ptr<KeyboardLayout>()> keyboardLayout;
    std::function<std::unique_ptr<Launcher>()> launcher;
    std::function<std::unique_ptr<Clock>()> clock;
    // What tells `run` the program in front; without it the configuration
    // does not follow the focus.
    std::function<std::unique_ptr<FocusSource>()> focusSource;
    // The one owner of each mouse: its lock and control channel. Without
    // one, every command works on the files and the mouse directly.
    std::function<std::unique_ptr<OwnerChannel>()> ownerChannel;
    // What `doctor` looks at; without it there is nothing to look at.
    std::function<MachineFacts()> machineFacts;
    // Ends `run`; without one only the mouse's removal does.
    StopSignal* stop = nullptr;
};

// Runs one command line (without the program name). `files` says where the
// program's files are when --folder is not given (storage/file_layout.h).
// Returns the exit status.
int runTarvikctl(const std::vector<std::string>& args, const FileLayoutInputs& files,
                 std::ostream& out, std::ostream& err, const DeviceServices& devices = {});

}  // namespace tarvik
