// The host side in one process: the virtual mouse, recording fakes for the
// desktop, a manual clock, a settings file in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/macro_store.h"
#include "platform/virtual/manual_clock.h"
#include "platform/virtual/recording_desktop_settings.h"
#include "platform/virtual/recording_input_synth.h"
#include "platform/virtual/recording_launcher.h"
#include "platform/virtual/recording_notifier.h"
#include "platform/virtual/virtual_mouse.h"
#include "shell/app_shell.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"

namespace tarvik {

// Counts what the shell reports. An activation is the report that turns the
// driver to working.
class CountingDriverHooks : public ShellEvents {
  public:
    void redraw() override { ++redraws; }
    void driverStateChanged() override {
        if (driver->driverWorking.load()) {
            if (!wasWorking_.exchange(true)) {
                ++activations;
            }
        } else {
            wasWorking_ = false;
        }
    }
    void mouseRemoved() override { ++removals; }
    std::atomic<int> redraws = 0;
    std::atomic<int> activations = 0;
    std::atomic<int> removals = 0;
    const DriverState* driver = nullptr;

  private:
    std::atomic<bool> wasWorking_ = true;
};

struct MacroOutline {
    std::string name;
    std::vector<MacroEvent> events;
    std::uint8_t repeatEnabled = 0;
    std::uint16_t repeatCount = 1;
};

inline MacroRecord makeMacro(const MacroOutline& outline) {
    MacroRecord record;
    record.setName(outline.name);
    record.repeatEnabled = outline.repeatEnabled;
    record.repeatCount = outline.repeatCount;
    record.eventCount = static_cast<std::uint8_t>(outline.events.size());
    for (std::size_t k = 0; k < outline.events.size(); ++k) {
        record.setEvent(static_cast<int>(k), outline.events[k]);
    }
    return record;
}

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        store.load();
        ASSERT_TRUE(session.connect());
    }

    // Sends `settings` as the send step does, then forgets what that sent.
    void sendConfiguration(const DeviceSettings& settings) {
        store.state().settings = settings;
        session.sendConfiguration();
        mouse.clearFeatureReports();
        synth.clear();
        hooks.redraws = 0;
    }
    void loadMacros(const std::vector<MacroOutline>& outlines) {
        std::vector<MacroRecord> records;
        for (const MacroOutline& outline : outlines) {
            records.push_back(makeMacro(outline));
        }
        macros.loadFrom(records);
    }
    std::vector<std::string> reports() const { return hexReports(mouse.featureReports()); }
    IniDocument settingsOnDisk() const { return loadIniFileOrEmpty(store.settingsFile()); }
    ActionEngine& engine() { return session.engine(); }

    TempFolder folder;
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth{&clock};
    RecordingLauncher launcher;
    RecordingDesktopSettings desktop;
    RecordingNotifier notifier;
    CountingDriverHooks hooks;
    AppShell session{
        ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, &desktop, &notifier}, &hooks};
    ConfigurationStore& store = session.store();
    MacroStore& macros = session.macros();

  public:
    EngineFixture() { hooks.driver = &session.driver(); }
};

}  // namespace tarvik
