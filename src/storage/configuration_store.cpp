#include "storage/configuration_store.h"

#include "storage/profile_file.h"
#include "storage/settings_file.h"

namespace tarvik {

ConfigurationStore::ConfigurationStore(std::filesystem::path settingsFile,
                                       ConfigurationHooks* hooks)
    : settingsFile_(std::move(settingsFile)), hooks_(hooks) {}

void ConfigurationStore::redraw() {
    if (hooks_) {
        hooks_->redraw();
    }
}

bool ConfigurationStore::load() {
    auto guard = lock();
    const IniLoadResult loaded = loadIniFileChecked(settingsFile_);
    if (loaded.state == FileState::Unreadable) {
        return false;
    }
    const IniDocument& doc = loaded.document;
    curConfig_ = readCurConfig(doc);
    language_ = languageOf(readStoredLanguageValue(doc));
    state_.load(readConfiguration(doc, configurationSection(curConfig_)));
    return true;
}

void ConfigurationStore::select(int n) {
    if (n < 1 || n > kConfigurationCount) {
        return;
    }
    auto guard = lock();
    curConfig_ = n;
    state_.load(readConfiguration(loadIniFileOrEmpty(settingsFile_), configurationSection(n)));
    redraw();
}

void ConfigurationStore::revertToLastSent() {
    auto guard = lock();
    const std::string section = configurationSection(kLastSentConfiguration);
    IniDocument doc = loadIniFileOrEmpty(settingsFile_);
    // Without the section nothing was ever sent: writing the level alone
    // would create a section of one key that reads back as zeros.
    if (doc.hasSection(section)) {
        writeDpiLevel(doc, section, state_.settings.dpiLevel);
        saveIniFile(settingsFile_, doc);
    }
    state_.load(readConfiguration(doc, section));
    if (hooks_) {
        hooks_->hideToTray();
    }
    redraw();
}

void ConfigurationStore::factoryReset() {
    auto guard = lock();
    editIniFile(settingsFile_, [&](IniDocument& doc) {
        DeviceSettings settings = state_.settings;
        settings.restoreDefaults();
        state_.load(settings);
        writeConfiguration(doc, configurationSection(1), state_.settings);
        const std::int32_t storedLanguage = readStoredLanguageValue(doc);
        for (int n = kConfigurationCount; n >= 2; --n) {
            state_.load(readConfiguration(doc, factorySection(n, storedLanguage)));
            writeConfiguration(doc, configurationSection(n), state_.settings);
        }
        state_.load(readConfiguration(doc, configurationSection(curConfig_)));
    });
    if (hooks_) {
        hooks_->resetMacros();
        hooks_->sendConfiguration();
    }
}

bool ConfigurationStore::exportTo(const std::filesystem::path& file) const {
    auto guard = lock();
    const bool written = editIniFile(file, [&](IniDocument& doc) {
        writeConfiguration(doc, configurationSection(kExportedConfiguration), state_.settings);
    });
    if (written && hooks_) {
        hooks_->redraw();
    }
    return written;
}

ImportStatus ConfigurationStore::importFrom(const std::filesystem::path& file) {
    const auto doc = loadIniFile(file);
    if (!doc) {
        return ImportStatus::FileUnreadable;
    }
    const auto raw = readRawConfiguration(*doc, configurationSection(kExportedConfiguration));
    if (!raw) {
        return ImportStatus::NoConfigurationSection;
    }
    auto guard = lock();
    state_.load(clampToValidRanges(*raw));
    redraw();
    return ImportStatus::Imported;
}

bool ConfigurationStore::storeDpiLevel() {
    auto guard = lock();
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeDpiLevel(doc, configurationSection(curConfig_), state_.settings.dpiLevel);
    });
}

bool ConfigurationStore::storeCurConfigAndLastSent() {
    auto guard = lock();
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeCurConfig(doc, curConfig_);
        writeConfiguration(doc, configurationSection(kLastSentConfiguration), state_.settings);
    });
}

bool ConfigurationStore::storeCurrentConfiguration() {
    auto guard = lock();
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeConfiguration(doc, configurationSection(curConfig_), state_.settings);
    });
}

}  // namespace tarvik
