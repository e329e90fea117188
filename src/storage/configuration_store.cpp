#include "storage/configuration_store.h"

#include "storage/profile_file.h"
#include "storage/settings_file.h"

namespace tarvik {

ConfigurationStore::ConfigurationStore(std::filesystem::path settingsFile)
    : settingsFile_(std::move(settingsFile)) {}

FileState ConfigurationStore::load() {
    const IniLoadResult loaded = loadIniFileChecked(settingsFile_);
    if (loaded.state != FileState::Missing && loaded.state != FileState::Loaded) {
        return loaded.state;
    }
    const IniDocument& doc = loaded.document;
    curConfig_ = readCurConfig(doc);
    userConfig_ = curConfig_;
    language_ = languageOf(readStoredLanguageValue(doc));
    noticesShown_ = readNoticesShown(doc);
    state_.load(readConfiguration(doc, configurationSection(curConfig_)));
    return loaded.state;
}

void ConfigurationStore::select(int n) {
    if (n < 1 || n > kConfigurationCount) {
        return;
    }
    userConfig_ = n;
    putInForce(n);
}

void ConfigurationStore::putInForce(int n) {
    if (n < 1 || n > kConfigurationCount) {
        return;
    }
    curConfig_ = n;
    state_.load(readConfiguration(loadIniFileOrEmpty(settingsFile_), configurationSection(n)));
}

bool ConfigurationStore::revertToLastSent() {
    const std::string section = configurationSection(kLastSentConfiguration);
    IniDocument doc = loadIniFileOrEmpty(settingsFile_);
    bool written = true;
    // Without the section nothing was ever sent: writing the level alone
    // would create a section of one key that reads back as zeros.
    if (doc.hasSection(section)) {
        writeDpiLevel(doc, section, state_.settings.dpiLevel);
        written = saveIniFile(settingsFile_, doc);
    }
    state_.load(readConfiguration(doc, section));
    return written;
}

bool ConfigurationStore::resetConfigurations() {
    // The new sections are made on a copy; memory changes only once the file
    // has taken them.
    DeviceState state = state_;
    const bool written = editIniFile(settingsFile_, [&](IniDocument& doc) {
        DeviceSettings settings = state.settings;
        settings.restoreDefaults();
        writeConfiguration(doc, configurationSection(1), settings);
        const std::int32_t storedLanguage = readStoredLanguageValue(doc);
        for (int n = kConfigurationCount; n >= 2; --n) {
            writeConfiguration(doc, configurationSection(n),
                               readConfiguration(doc, factorySection(n, storedLanguage)));
        }
        state.load(readConfiguration(doc, configurationSection(curConfig_)));
    });
    if (written) {
        state_ = state;
    }
    return written;
}

bool ConfigurationStore::exportTo(const std::filesystem::path& file) const {
    return editIniFile(file, [&](IniDocument& doc) {
        writeConfiguration(doc, configurationSection(kExportedConfiguration), state_.settings);
    });
}

ImportStatus ConfigurationStore::importFrom(const std::filesystem::path& file) {
    const IniLoadResult loaded = loadIniFileChecked(file);
    if (loaded.state == FileState::TooLarge) {
        return ImportStatus::FileTooLarge;
    }
    if (loaded.state != FileState::Loaded) {
        return ImportStatus::FileUnreadable;
    }
    const auto raw =
        readRawConfiguration(loaded.document, configurationSection(kExportedConfiguration));
    if (!raw) {
        return ImportStatus::NoConfigurationSection;
    }
    state_.load(clampToValidRanges(*raw));
    return ImportStatus::Imported;
}

bool ConfigurationStore::storeDpiLevel() {
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeDpiLevel(doc, configurationSection(curConfig_), state_.settings.dpiLevel);
    });
}

bool ConfigurationStore::storeCurConfigAndLastSent() {
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeCurConfig(doc, userConfig_);
        writeConfiguration(doc, configurationSection(kLastSentConfiguration), state_.settings);
    });
}

bool ConfigurationStore::storeCurrentConfiguration() {
    return editIniFile(settingsFile_, [&](IniDocument& doc) {
        writeConfiguration(doc, configurationSection(curConfig_), state_.settings);
    });
}

bool ConfigurationStore::storeLanguage() {
    return editIniFile(settingsFile_, [&](IniDocument& doc) { writeUiLanguage(doc, language_); });
}

bool ConfigurationStore::storeNoticesShown() {
    return editIniFile(settingsFile_,
                       [&](IniDocument& doc) { writeNoticesShown(doc, noticesShown_); });
}

}  // namespace tarvik
