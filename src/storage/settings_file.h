// The settings file config.ini: section "Init" (CurConfig, VER_SEL) and the
// configuration sections, read and written with the profile-file rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/device_settings.h"
#include "core/ui_language.h"
#include "storage/ini_document.h"

namespace tarvik {

inline constexpr int kLastSentConfiguration = 6;  // "Config6": what the mouse was last given
inline constexpr int kExportedConfiguration = 7;  // "Config7": the section of exported files

std::string configurationSection(int n);  // "Config" + n
// "CfgReset_EN5" for configuration 5 when the stored language value is
// exactly 1, else "CfgReset" + n.
std::string factorySection(int n, std::int32_t storedLanguageValue);

// A configuration section as the file holds it: missing keys read as 0,
// narrow fields keep their low bits; nothing when the section is missing.
std::optional<DeviceSettings> readRawConfiguration(const IniDocument& document,
                                                   std::string_view section);
// What the program uses: a missing section gives the built-in defaults
// (macroMode 0), and every value is brought into range (clampToValidRanges).
DeviceSettings readConfiguration(const IniDocument& document, std::string_view section);
// Every key, in the order a new section lists them.
void writeConfiguration(IniDocument& document, std::string_view section,
                        const DeviceSettings& settings);
void writeDpiLevel(IniDocument& document, std::string_view section, std::int32_t dpiLevel);

// "Init"/"CurConfig"; a value outside 1..5 is taken as 1.
int readCurConfig(const IniDocument& document);
void writeCurConfig(IniDocument& document, int curConfig);
// The stored VER_SEL number, and the language it selects (low 8 bits 0: Chinese).
std::int32_t readStoredLanguageValue(const IniDocument& document);
UiLanguage languageOf(std::int32_t storedLanguageValue);
void writeUiLanguage(IniDocument& document, UiLanguage language);
// "Init"/"SHOW_NOTICE": whether a button's change of DPI, LED or configuration
// shows a notice. A file without the key (every file of the original
// program) means shown; the key is only written when the user chooses.
bool readNoticesShown(const IniDocument& document);
void writeNoticesShown(IniDocument& document, bool shown);

// Where the program's files are (storage/file_layout.h chooses the folders):
// the shipped, read-only files in the data folder, the user's own in the user
// folder. One folder may be both.
struct ProgramPaths {
    std::filesystem::path dataFolder;  // skins, factory macros, the shipped defaults
    std::filesystem::path userFolder;  // config.ini, Macro_EN.dat, Macro_CN.dat

    ProgramPaths() = default;
    explicit ProgramPaths(std::filesystem::path folder) : dataFolder(folder), userFolder(folder) {}
    ProgramPaths(std::filesystem::path data, std::filesystem::path user)
        : dataFolder(std::move(data)), userFolder(std::move(user)) {}

    std::filesystem::path settingsFile() const { return userFolder / "config.ini"; }
    // The application bindings (storage/application_bindings.h).
    std::filesystem::path applicationsFile() const { return userFolder / "applications.ini"; }
    std::filesystem::path skinsFolder() const { return dataFolder / "skins"; }
    std::filesystem::path macroFile(UiLanguage language) const;
    std::filesystem::path factoryMacroFile(UiLanguage language) const;
};

}  // namespace tarvik
