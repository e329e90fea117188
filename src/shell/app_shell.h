// The application shell: the one owner of a mouse, its files and everything
// the program holds down. The window and `tarvikctl run` are thin front ends
// over it; `tarvikctl`'s commands are carried out by it, in the running owner
// or (with none) in the command's own process.
//
// It holds the configuration store, the macros, the link to the mouse, the
// send step, the input reader, the action engine and the ledger of held
// input; brings them up in the start-up order; carries out every multi-step
// operation on the configuration under the store's one lock; and ends them
// through the close sequence, or at once when the mouse is removed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/macro_store.h"
#include "core/operation_result.h"
#include "core/program_events.h"
#include "core/user_texts.h"
#include "device/button_event_latch.h"
#include "device/configuration_sender.h"
#include "device/driver_state.h"
#include "device/hid_link.h"
#include "device/input_reader.h"
#include "engine/action_engine.h"
#include "engine/held_input.h"
#include "platform/clock.h"
#include "platform/desktop_settings.h"
#include "platform/focus_source.h"
#include "platform/hid_backend.h"
#include "platform/input_synth.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "shell/application_switch.h"
#include "shell/change_notices.h"
#include "storage/application_bindings.h"
#include "storage/configuration_store.h"
#include "storage/macro_file.h"
#include "storage/settings_file.h"
#include "ui/program_operations.h"

namespace tarvik {

// What the front end learns from the shell: the lower layers' events, and a
// second start's request to show the window.
class ShellEvents : public ProgramEvents {
  public:
    // Another start of the program asked this owner to show its window.
    // Returns false when the owner has no window to show.
    virtual bool showWindow() { return false; }
};

using ShellResult = OperationResult;

struct ShellServices {
    HidBackend& hid;
    InputSynth& synth;
    Launcher& launcher;
    Clock& clock;
    DesktopSettings* desktop = nullptr;  // none: the desktop settings are left alone
    Notifier* notifier = nullptr;        // none: no notice of the mouse's changes
    // none: the configuration does not follow the program in front
    FocusSource* focus = nullptr;
};

struct DriverStatus {
    bool connected = false;
    bool working = true;
    int activationButton = 0;
    int curConfig = 1;  // in force
    DesktopLimits desktop;
    // The configuration the user chose (CurConfig of the settings file).
    int userConfig = 1;
    // Which desktop interface tells the program in front; empty: none here.
    std::string focusKind;
    // Put in force for the program in front, instead of the user's.
    std::optional<ApplicationConfiguration> application;
};

class AppShell : public ProgramOperations {
  public:
    // `events` may be null.
    AppShell(ProgramPaths paths, ShellServices services, ShellEvents* events);
    // Stops the threads and releases whatever is held (not the close sequence).
    ~AppShell();
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Start-up, steps that a front end may run one by one.
    // The settings file (a missing one reads as defaults; one that exists
    // but cannot be read is an error and nothing is read) and the macros of
    // the interface language (a missing macro file leaves none).
    ShellResult loadFiles();
    // Why the macro buttons do nothing, when the language's macro file was
    // not taken (missing, unreadable, too large, not a macro file).
    std::optional<std::string> macroFileProblem() const;
    std::optional<std::string> unusableMacroFile(UiLanguage language) const override;
    // A problem of the start-up the user is to be told of in the window
    // (the macro file and the settings file add theirs themselves).
    void addNotice(std::string message);
    std::vector<std::string> takeNotices() override;
    std::string statusNotice() const override;
    // Clears the latch, starts the input reader, then the engine.
    void startThreads();
    // Finds the mouse and watches for its removal and, while none is
    // connected, its arrival. The failure says whether the mouse is missing
    // or why it could not be opened.
    ShellResult connect(bool needReading = true);
    // After mouseArrived(): the mouse found again is taken on as at start-up
    // (the engine, 5 ms, the send step), when both of its connections opened.
    ShellResult resumeAfterArrival();
    // Whether discovery opened what the driver needs of the mouse it found,
    // after waiting a moment while an open is refused (udev may not have
    // given the new node its permissions yet).
    ShellResult connection(bool needReading = true);
    // The owner waits for the mouse: the status line says so.
    void setWaitingForMouse(bool waiting) { waitingForMouse_ = waiting; }
    // The whole start-up of a driver: files, threads, the mouse, 5 ms, the
    // first send step.
    ShellResult start();

    // Operations. Each runs under the store's lock from its first step to
    // its last; the ones that end in a send step check first what they need,
    // so that they are done whole or not at all. A settings file that cannot
    // be written does not keep the mouse from being sent the configuration:
    // the send step fails then (`noticed`), saying that nothing was saved.
    ShellResult sendConfiguration() override;
    // Configuration n becomes current; with `send`, it is also sent.
    ShellResult selectConfiguration(int n, bool send) override;
    // KEY=VALUE assignments as in config.ini, checked against the rules of a
    // valid configuration, then sent.
    ShellResult setValues(const std::vector<std::string>& assignments);
    ShellResult importConfiguration(const std::filesystem::path& file, bool send) override;
    // The configuration as shown, into the file's "Config7".
    ShellResult exportConfiguration(const std::filesystem::path& file) override;
    ShellResult revertToLastSent() override;
    // Factory configurations, factory macros, then the send step.
    ShellResult factoryReset() override;
    // The macros of the file replace the language's macros and are saved.
    ShellResult importMacros(const std::filesystem::path& file) override;
    // The interface language becomes `language` and is kept in the settings
    // file for the next start; the macros become that language's. Switching
    // to the language already in use keeps the macros as they are (edits not
    // yet saved stay). The configuration and the mouse are left alone.
    // A language whose macro file cannot be taken is refused, with nothing
    // changed: the file is never replaced by macros it did not hold.
    ShellResult switchLanguage(UiLanguage language) override;
    // Refused when the factory macros cannot be read either.
    ShellResult switchLanguageWithFactoryMacros(UiLanguage language) override;
    // The engine's switch to the next configuration (1..5, then 1 again).
    void nextConfiguration();

    // Whether a button's change of DPI level, LED or configuration shows a
    // notice. The choice holds at once and is kept in the settings file for
    // the next start; a file that cannot be written is said in the failure.
    bool noticesShown() const { return notices_.shown(); }
    ShellResult setNoticesShown(bool shown);
    // The configuration that follows the program in front.
    // Starts the focus source and the thread that carries out its changes;
    // false (and nothing started) when there is no source, or the desktop
    // offers none.
    bool startFollowingFocus();
    void stopFollowingFocus();
    // What the focus source reports, on its thread.
    void focusChanged(const FocusedProgram& program);
    // Carries out a change of the program in front that has settled (one
    // send step); returns when to look again, nothing when nothing waits.
    std::optional<Clock::TimePoint> settleFocus();
    ApplicationBindings applicationBindings() const;
    // Binds a program (its executable's file name, or its window class) to
    // configuration n, in the bindings file; the configuration follows at
    // once when the program is in front.
    ShellResult bindApplication(std::string_view program, int n);
    ShellResult unbindApplication(std::string_view program);
    // Which desktop interface tells the program in front; empty: none here.
    std::string_view focusKind() const;
    std::optional<ApplicationConfiguration> applicationInForce() const;

    DriverStatus status() const;

    // The close sequence: the threads stop (a playing macro ends and what it
    // held is released), the Alt key is released eight times, the shutdown
    // report goes out when there is a write connection, and the desktop
    // settings go back to what they were.
    void close();
    // After the mouse's removal (reported through mouseRemoved()): the
    // threads stop and what is held is released; nothing goes to the mouse.
    void endAfterRemoval();
    // After the mouse's removal, for an owner that waits for it to come back:
    // the engine stops and what is held is released; the reader stays, to
    // read the mouse found again.
    void releaseAfterRemoval();
    // Stops and joins the engine (ending a running macro) and the reader.
    void stopThreads();

    UiLanguage language() const override { return language_.load(); }
    std::string text(UserText id, std::initializer_list<std::string_view> args = {}) const {
        return userText(id, language_.load(), args);
    }
    const ProgramPaths& paths() const override { return paths_; }
    DesktopLimits desktopLimits() const override { return sender_.desktopLimits(); }
    ConfigurationStore& store() override { return store_; }
    MacroStore& macros() override { return macros_; }
    const DriverState& driverState() const override { return driver_; }
    HidLink& link() { return link_; }
    DriverState& driver() { return driver_; }
    ButtonEventLatch& latch() { return latch_; }
    ConfigurationSender& sender() { return sender_; }
    ActionEngine& engine() { return engine_; }
    InputReader& reader() { return reader_; }
    HeldInputLedger& heldInput() { return input_; }
    ShellEvents* events() { return events_; }

  private:
    // Passes the lower layers' events on, and stops a playing macro at once
    // when the mouse goes.
    class EventRelay : public ProgramEvents {
      public:
        explicit EventRelay(AppShell& shell) : shell_(shell) {}
        void redraw() override;
        void driverStateChanged() override;
        void mouseRemoved() override;
        void mouseArrived() override;
        void hostChanged(const HostChange& change) override;

      private:
        AppShell& shell_;
    };

    ShellResult sendLocked(const ConfigurationLock& held);
    std::string problemText(const HidProblem& problem) const;
    ShellResult checkSettingsFileWritable() const;
    ShellResult switchTo(UiLanguage language, bool factoryMacros);
    // Whether the last send step saved the settings file; a change is told once.
    void noteSettingsSaved(bool saved, const std::string& problem);
    void redraw();
    // A macro plays or a button is held: a change of configuration waits.
    bool busy() const;
    ShellResult readBindings(ApplicationBindings& bindings) const;
    ShellResult saveBindings(ApplicationBindings bindings);

    ProgramPaths paths_;
    ShellServices services_;
    ShellEvents* events_;
    EventRelay relay_{*this};
    ChangeNotices notices_;
    // Read by the control channel's thread; switched on the window's.
    std::atomic<UiLanguage> language_ = UiLanguage::English;
    // The language's macro file is chosen and replaced by one operation at a
    // time (a switch, a factory reset, a macro import); taken before the
    // store's lock.
    std::mutex macroFileMutex_;
    std::atomic<MacroFileStatus> macroFileStatus_ = MacroFileStatus::Missing;
    // The notices not yet taken, and whether changes are being lost.
    mutable std::mutex noticeMutex_;
    std::vector<std::string> untoldNotices_;
    bool settingsUnsaved_ = false;
    std::atomic<bool> waitingForMouse_ = false;
    ConfigurationStore store_;
    MacroStore macros_;
    HeldInputLedger input_;
    HidLink link_;
    DriverState driver_;
    ButtonEventLatch latch_;
    ConfigurationSender sender_;
    InputReader reader_;
    ActionEngine engine_;
    // The configuration that follows the program in front: the rules, and
    // the thread that waits for the focus to settle. The lock is never
    // held together with the store's.
    mutable std::mutex focusMutex_;
    std::condition_variable focusSignal_;
    ApplicationSwitch switch_;
    bool focusQuit_ = false;
    bool followingFocus_ = false;
    std::thread focusThread_;
};

}  // namespace tarvik
