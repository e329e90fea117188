#include "storage/macro_file.h"

#include <algorithm>

#include "core/macro_codec.h"
#include "core/text.h"
#include "core/user_texts.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace {
// Room for "99", and for a whole record text.
constexpr std::size_t kCountBufferSize = 3;
constexpr std::size_t kRecordBufferSize = kMacroRecordTextLength + 1;
}  // namespace

std::vector<MacroRecord> readMacros(const IniDocument& document) {
    const std::int32_t count = std::clamp(
        document.readInt(kMacroSection, kMacroCountKey, kCountBufferSize), 0, kMaxMacros);
    std::vector<MacroRecord> macros;
    macros.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        macros.push_back(
            decodeMacroRecord(document.read(kMacroSection, formatInt(i), kRecordBufferSize)));
    }
    return macros;
}

void writeMacros(IniDocument& document, std::span<const MacroRecord> macros) {
    document.write(kMacroSection, kMacroCountKey,
                   formatInt(static_cast<std::int64_t>(macros.size())));
    for (std::size_t i = 0; i < macros.size(); ++i) {
        document.write(kMacroSection, formatInt(static_cast<std::int64_t>(i)),
                       encodeMacroRecord(macros[i]));
    }
}

std::string newMacroFileBytes(std::span<const MacroRecord> macros) {
    IniDocument document;
    writeMacros(document, macros);
    return document.serialize();
}

bool holdsMacros(const IniDocument& document) {
    return document.find(kMacroSection, kMacroCountKey).has_value();
}

MacroFileStatus loadMacroFile(MacroStore& store, const std::filesystem::path& path) {
    const IniLoadResult loaded = loadIniFileChecked(path);
    switch (loaded.state) {
        case FileState::Missing:
            store.loadFrom({});
            return MacroFileStatus::Missing;
        case FileState::Unreadable:
            return MacroFileStatus::Unreadable;
        case FileState::TooLarge:
            return MacroFileStatus::TooLarge;
        case FileState::Loaded:
            break;
    }
    if (!holdsMacros(loaded.document)) {
        return MacroFileStatus::NoMacros;
    }
    const std::vector<MacroRecord> macros = readMacros(loaded.document);
    store.loadFrom(macros);
    return MacroFileStatus::Loaded;
}

std::string macroFileText(MacroFileStatus status, const std::filesystem::path& path,
                          UiLanguage language) {
    switch (status) {
        case MacroFileStatus::Loaded:
            return {};
        case MacroFileStatus::Missing:
            return userText(UserText::NoMacroFile, language, {pathToUtf8(path)});
        case MacroFileStatus::NoMacros:
            return userText(UserText::NoMacrosInFile, language, {pathToUtf8(path)});
        case MacroFileStatus::Unreadable:
            return unreadFileText(FileState::Unreadable, path, language);
        case MacroFileStatus::TooLarge:
            return unreadFileText(FileState::TooLarge, path, language);
    }
    return {};
}

bool saveMacroFile(const MacroStore& store, const std::filesystem::path& path) {
    const std::vector<MacroRecord> macros = store.macros();
    return editIniFile(path, [&](IniDocument& document) { writeMacros(document, macros); });
}

}  // namespace tarvik
