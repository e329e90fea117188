#include "storage/settings_file.h"

#include "core/configuration_fields.h"
#include "core/text.h"

namespace tarvik {

namespace {

constexpr std::string_view kInit = "Init";
constexpr std::string_view kShowNotice = "SHOW_NOTICE";
constexpr std::size_t kShortBuffer = kShortReadBuffer;  // four characters of a value

}  // namespace

std::string configurationSection(int n) {
    return "Config" + formatInt(n);
}

std::string factorySection(int n, std::int32_t storedLanguageValue) {
    if (n == 5 && storedLanguageValue == 1) {
        return "CfgReset_EN5";
    }
    return "CfgReset" + formatInt(n);
}

std::optional<DeviceSettings> readRawConfiguration(const IniDocument& doc,
                                                   std::string_view section) {
    if (!doc.hasSection(section)) {
        return std::nullopt;
    }
    DeviceSettings s;
    for (const ConfigurationField& field : kConfigurationFields) {
        setFieldValue(s, field, doc.readInt(section, field.key, field.readBuffer));
    }
    return s;
}

DeviceSettings readConfiguration(const IniDocument& doc, std::string_view section) {
    const auto raw = readRawConfiguration(doc, section);
    return raw ? clampToValidRanges(*raw) : DeviceSettings{};
}

void writeConfiguration(IniDocument& doc, std::string_view section, const DeviceSettings& s) {
    for (const ConfigurationField& field : kConfigurationFields) {
        doc.write(section, field.key, formatInt(storedFieldValue(s, field)));
    }
}

void writeDpiLevel(IniDocument& doc, std::string_view section, std::int32_t dpiLevel) {
    doc.write(section, "DPI_LEVEL", formatInt(dpiLevel));
}

int readCurConfig(const IniDocument& doc) {
    const std::int32_t value = doc.readInt(kInit, "CurConfig", kShortBuffer);
    return (value >= 1 && value <= kConfigurationCount) ? value : 1;
}

void writeCurConfig(IniDocument& doc, int curConfig) {
    doc.write(kInit, "CurConfig", formatInt(curConfig));
}

std::int32_t readStoredLanguageValue(const IniDocument& doc) {
    return doc.readInt(kInit, "VER_SEL", kShortBuffer);
}

UiLanguage languageOf(std::int32_t storedLanguageValue) {
    return (storedLanguageValue & 0xFF) == 0 ? UiLanguage::Chinese : UiLanguage::English;
}

void writeUiLanguage(IniDocument& doc, UiLanguage language) {
    doc.write(kInit, "VER_SEL", language == UiLanguage::Chinese ? "0" : "1");
}

bool readNoticesShown(const IniDocument& doc) {
    return !doc.find(kInit, kShowNotice) || doc.readInt(kInit, kShowNotice, kShortBuffer) != 0;
}

void writeNoticesShown(IniDocument& doc, bool shown) {
    doc.write(kInit, kShowNotice, shown ? "1" : "0");
}

std::filesystem::path ProgramPaths::macroFile(UiLanguage language) const {
    return userFolder / (language == UiLanguage::English ? "Macro_EN.dat" : "Macro_CN.dat");
}

std::filesystem::path ProgramPaths::factoryMacroFile(UiLanguage language) const {
    return skinsFolder() / (language == UiLanguage::English ? "INI_EN" : "INI_CN") / "defMacro.dat";
}

}  // namespace tarvik
