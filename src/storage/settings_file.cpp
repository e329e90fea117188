#include "storage/settings_file.h"

#include <array>

#include "core/text.h"

namespace tarvik {

namespace {

constexpr std::string_view kInit = "Init";
constexpr std::size_t kShortBuffer = 5;  // four characters of a value
constexpr std::size_t kDpiBuffer = 10;   // nine characters

constexpr std::array<std::string_view, kButtonCount> kButtonKeys = {"K1", "K2", "K3", "K4",
                                                                    "K5", "K6", "K7", "K8"};
constexpr std::array<std::string_view, kDpiLevelCount> kDpiValueKeys = {"DPI_SET1", "DPI_SET2",
                                                                        "DPI_SET3", "DPI_SET4"};
constexpr std::array<std::string_view, kDpiLevelCount> kDpiEnabledKeys = {
    "DPI_SET_EN1", "DPI_SET_EN2", "DPI_SET_EN3", "DPI_SET_EN4"};

std::uint8_t low8(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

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
    const auto number = [&](std::string_view key, std::size_t buffer = kShortBuffer) {
        return doc.readInt(section, key, buffer);
    };
    DeviceSettings s;
    for (int b = 0; b < kButtonCount; ++b) {
        s.buttonFunction[b] = number(kButtonKeys[b]);
    }
    s.wheelStatus = number("WHEEL_STATUS");
    s.macroMode = number("MACRO_MODE2");
    s.dpiLevel = number("DPI_LEVEL");
    for (int n = 0; n < kDpiLevelCount; ++n) {
        s.dpiValue[n] = low8(number(kDpiValueKeys[n], kDpiBuffer));
        s.dpiEnabled[n] = number(kDpiEnabledKeys[n], kDpiBuffer) != 0 ? 1 : 0;
    }
    s.ledMode = low8(number("LED_STATUS"));
    s.pointerSpeed = low8(number("DPI_SPEED"));
    s.wheelSpeed = low8(number("WHEEL_SPEED"));
    s.fireTime = number("FIRE_TIME");
    return s;
}

DeviceSettings readConfiguration(const IniDocument& doc, std::string_view section) {
    const auto raw = readRawConfiguration(doc, section);
    return raw ? clampToValidRanges(*raw) : DeviceSettings{};
}

void writeConfiguration(IniDocument& doc, std::string_view section, const DeviceSettings& s) {
    const auto put = [&](std::string_view key, std::int64_t value) {
        doc.write(section, key, formatInt(value));
    };
    for (int b = 0; b < kButtonCount; ++b) {
        put(kButtonKeys[b], s.buttonFunction[b]);
    }
    put("DPI_LEVEL", s.dpiLevel);
    put("WHEEL_STATUS", s.wheelStatus);
    put("MACRO_MODE2", s.macroMode);
    for (int n = 0; n < kDpiLevelCount; ++n) {
        put(kDpiValueKeys[n], s.dpiValue[n]);
        put(kDpiEnabledKeys[n], s.dpiEnabled[n] != 0 ? 1 : 0);
    }
    put("LED_STATUS", s.ledMode);
    put("DPI_SPEED", s.pointerSpeed);
    put("WHEEL_SPEED", s.wheelSpeed);
    put("FIRE_TIME", s.fireTime);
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

std::filesystem::path ProgramPaths::macroFile(UiLanguage language) const {
    return programFolder / (language == UiLanguage::English ? "Macro_EN.dat" : "Macro_CN.dat");
}

std::filesystem::path ProgramPaths::factoryMacroFile(UiLanguage language) const {
    return skinsFolder() / (language == UiLanguage::English ? "INI_EN" : "INI_CN") / "defMacro.dat";
}

}  // namespace tarvik
