// Macro files: the whole macro store in section "Macros" of a profile file.
// "macroNum" holds the number of macros; key "0", "1", ... holds each
// record as its 3192-character text (core/macro_codec.h).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/macro_record.h"
#include "core/macro_store.h"
#include "core/ui_language.h"
#include "storage/ini_document.h"

namespace tarvik {

inline constexpr std::string_view kMacroSection = "Macros";
inline constexpr std::string_view kMacroCountKey = "macroNum";
enum class MacroFileStatus {
    Loaded,
    Missing,     // no such file: the store is now empty
    Unreadable,  // there but not readable (a folder, no permission): the store is unchanged
    NoMacros,    // readable, but no "Macros" section with "macroNum": the store is unchanged
    TooLarge,    // larger than any macro file can be: refused unread, the store is unchanged
};

// What the user is told when a macro file was not taken; empty for Loaded.
std::string macroFileText(MacroFileStatus status, const std::filesystem::path& path,
                          UiLanguage language);

// The macros of a document. "macroNum" is read with room for two digits; a
// value above 12 reads the first twelve records and a negative one none. A
// missing key or a short record text reads as zeros. The records come as
// the file holds them; MacroStore::loadFrom fits them to the store's limits.
std::vector<MacroRecord> readMacros(const IniDocument& document);
// Writes "macroNum" and one key per macro. Keys of higher indices that the
// document holds stay; "macroNum" keeps them from being read.
void writeMacros(IniDocument& document, std::span<const MacroRecord> macros);
// A new file holding exactly these macros (UTF-8, CRLF line endings).
std::string newMacroFileBytes(std::span<const MacroRecord> macros);

// Whether the document holds a set of macros: a "Macros" section with a
// "macroNum" key ("macroNum=0" is a valid empty set).
bool holdsMacros(const IniDocument& document);

// Replaces the store's macros by the file's; currentMacro becomes the last.
// Names longer than 19 units are cut and event counts above 254 become 254.
// A file that is not a macro file (empty, an image, any other text) leaves
// the store as it was, so that saving afterwards cannot lose the macros.
MacroFileStatus loadMacroFile(MacroStore& store, const std::filesystem::path& path);
// Writes the store's macros into the file in one atomic replacement, keeping
// the file's other lines. Returns false when the file could not be written.
bool saveMacroFile(const MacroStore& store, const std::filesystem::path& path);

}  // namespace tarvik
