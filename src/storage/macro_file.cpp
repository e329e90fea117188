#include "storage/macro_file.h"

#include <algorithm>

#include "core/macro_codec.h"
#include "core/text.h"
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

MacroFileStatus loadMacroFile(MacroStore& store, const std::filesystem::path& path) {
    const auto document = loadIniFile(path);
    if (!document) {
        store.loadFrom({});
        return MacroFileStatus::Missing;
    }
    const std::vector<MacroRecord> macros = readMacros(*document);
    store.loadFrom(macros);
    return MacroFileStatus::Loaded;
}

bool saveMacroFile(const MacroStore& store, const std::filesystem::path& path) {
    const std::vector<MacroRecord> macros = store.macros();
    return editIniFile(path, [&](IniDocument& document) { writeMacros(document, macros); });
}

}  // namespace tarvik
