// The five stored configurations and the one in memory: start-up reading,
// selecting, reverting to what was last sent, the factory reset, and export
// and import of a configuration file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "core/device_settings.h"
#include "core/ui_language.h"

namespace tarvik {

// What the window and the device link do around these operations.
class ConfigurationHooks {
  public:
    virtual ~ConfigurationHooks() = default;
    virtual void redraw() {}
    virtual void hideToTray() {}
    // The factory reset's second half: the factory macros replace the user's.
    virtual void resetMacros() {}
    // Writes the whole configuration into the mouse (the send step).
    virtual void sendConfiguration() {}
};

enum class ImportStatus {
    Imported,
    FileUnreadable,         // missing, a folder, or not readable
    NoConfigurationSection  // no "Config7": not an exported configuration
};

// Owns the in-memory configuration and CurConfig. Every operation runs under
// one lock, which the send step and the engine's DPI steps also take, so that
// the window and the engine never interleave inside a multi-step change. The
// lock is recursive because the factory reset calls the send step through its
// hooks.
class ConfigurationStore {
  public:
    explicit ConfigurationStore(std::filesystem::path settingsFile,
                                ConfigurationHooks* hooks = nullptr);

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

    // Reads CurConfig (1..5, anything else is 1), the language, and
    // configuration CurConfig, as the program does at start-up. A missing
    // file reads as empty. False when the file is there but cannot be read:
    // nothing in memory changes, and the caller should not go on to write it.
    bool load();

    int curConfig() const { return curConfig_; }
    void setCurConfig(int n) { curConfig_ = n; }
    UiLanguage language() const { return language_; }
    void setLanguage(UiLanguage language) { language_ = language; }
    DeviceState& state() { return state_; }
    const DeviceState& state() const { return state_; }

    // Configuration n (1..5) becomes current and is shown; nothing is sent
    // or stored until the next send step. Other numbers are ignored.
    void select(int n);
    // Back to the configuration last sent to the mouse, keeping the DPI
    // level the mouse's buttons may have changed since.
    void revertToLastSent();
    // Built-in defaults for configuration 1, factory sections for 2..5, then
    // the macros and the send step through the hooks. One file replacement.
    void factoryReset();

    // "Config7" of the file receives the configuration as shown; other
    // sections stay. False when the file could not be written.
    bool exportTo(const std::filesystem::path& file) const;
    // Replaces the configuration in memory with the file's "Config7"; any
    // failure leaves it unchanged.
    ImportStatus importFrom(const std::filesystem::path& file);

    // The writes of the engine's DPI step and of the send step.
    bool storeDpiLevel();
    bool storeCurConfigAndLastSent();
    bool storeCurrentConfiguration();

  private:
    void redraw();

    std::filesystem::path settingsFile_;
    ConfigurationHooks* hooks_;
    mutable std::recursive_mutex mutex_;
    DeviceState state_;
    int curConfig_ = 1;
    UiLanguage language_ = UiLanguage::English;
};

}  // namespace tarvik
