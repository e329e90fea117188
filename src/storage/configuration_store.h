// The five stored configurations and the one in memory: start-up reading,
// selecting, reverting to what was last sent, the factory reset, and export
// and import of a configuration file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "core/device_settings.h"
#include "core/ui_language.h"
#include "storage/profile_file.h"

namespace tarvik {

enum class ImportStatus {
    Imported,
    FileUnreadable,         // missing, a folder, or not readable
    FileTooLarge,           // larger than any settings file can be: refused unread
    NoConfigurationSection  // no "Config7": not an exported configuration
};

// Held for the whole of one operation on the configuration.
using ConfigurationLock = std::unique_lock<std::mutex>;

// Owns the in-memory configuration and CurConfig. The store does not lock by
// itself: wherever threads meet (the window or the control channel, the
// engine, the reader), one operation holds lock() from its first step to its
// last (a send step, a DPI step, a factory reset with its macros and send
// step), so that no two ever interleave. Nothing here calls back into the
// layers above; they redraw and send after an operation themselves.
class ConfigurationStore {
  public:
    explicit ConfigurationStore(std::filesystem::path settingsFile);

    [[nodiscard]] ConfigurationLock lock() const { return ConfigurationLock(mutex_); }
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

    // Reads CurConfig (1..5, anything else is 1), the language, whether
    // notices are shown, and configuration CurConfig, as the program does at
    // start-up. A missing file reads as empty. Unreadable or TooLarge when
    // the file is there but cannot be read: nothing in memory changes, and
    // the caller should not go on to write it.
    FileState load();

    // The configuration in force: the one shown, edited and sent.
    int curConfig() const { return curConfig_; }
    // The configuration the user chose, which CurConfig of the file keeps.
    // It differs from curConfig() while a program bound to another one has
    // the focus.
    int userConfig() const { return userConfig_; }
    void setCurConfig(int n) { curConfig_ = userConfig_ = n; }
    UiLanguage language() const { return language_; }
    void setLanguage(UiLanguage language) { language_ = language; }
    bool noticesShown() const { return noticesShown_; }
    void setNoticesShown(bool shown) { noticesShown_ = shown; }
    DeviceState& state() { return state_; }
    const DeviceState& state() const { return state_; }

    // Configuration n (1..5) becomes current and is shown; nothing is sent
    // or stored until the next send step. Other numbers are ignored.
    void select(int n);
    // As select(), but not the user's choice: CurConfig keeps userConfig().
    void putInForce(int n);
    // Back to the configuration last sent to the mouse, keeping the DPI
    // level the mouse's buttons may have changed since. False when the
    // settings file could not be written (the record is reverted all the same).
    bool revertToLastSent();
    // Built-in defaults for configuration 1 and the factory sections for
    // 2..5, written in one file replacement, then configuration CurConfig is
    // read back. False, with nothing changed in memory or on disk, when the
    // settings file cannot be read or written. The macros and the send step
    // that complete a factory reset are the caller's.
    bool resetConfigurations();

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
    // VER_SEL of "Init": the interface language the next start uses.
    bool storeLanguage();
    // SHOW_NOTICE of "Init", written only when the user chose.
    bool storeNoticesShown();

  private:
    std::filesystem::path settingsFile_;
    mutable std::mutex mutex_;
    DeviceState state_;
    int curConfig_ = 1;
    int userConfig_ = 1;
    UiLanguage language_ = UiLanguage::English;
    bool noticesShown_ = true;
};

}  // namespace tarvik
