// Profile files on disk: whole-file reads and atomic replacement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/ui_language.h"
#include "storage/ini_document.h"

namespace tarvik {

// Paths are built from UTF-8 text the same way on every platform.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// Settings, macro and layout files larger than this are refused unread. The
// largest real one (twelve macros of 254 events, in UTF-16) is about 60 KB;
// reading is not linear in the size, so a huge file would stall the program.
inline constexpr std::uintmax_t kMaxProfileFileBytes = std::uintmax_t{1} << 20;

// The file's bytes, or nothing when it cannot be opened or holds more than
// kMaxProfileFileBytes.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);
// Replaces the file atomically and durably: the bytes go to a temporary file
// in the same folder, made with the old file's permissions and flushed to the
// disk, which is then renamed over the target. Returns false on failure,
// leaving the old file as it was. A file marked read-only (no owner write
// permission; the read-only attribute on Windows) is never replaced. When no
// temporary file can be made beside an existing writable file, the file is
// rewritten in place instead, keeping the old bytes should that fail.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// What would make replaceFileAtomically refuse a file before it writes
// anything, so that an operation of several writes can check them all first.
enum class FileWriteProblem {
    None,
    ReadOnly,    // marked read-only
    Unreadable,  // there, but not a regular file
};
FileWriteProblem fileWriteProblem(const std::filesystem::path& path);

// Whether a file is there to read, so that callers can tell a file that was
// never written from one they may not overwrite blindly.
enum class FileState {
    Missing,     // no such file: reads as empty
    Unreadable,  // there, but not readable as a file (a folder, no permission, I/O error)
    TooLarge,    // larger than kMaxProfileFileBytes: refused unread
    Loaded,
};
// What the user is told about a file in `state` that was meant to be read:
// empty for a loaded or missing one (the callers word a missing file for
// what it should have been).
std::string unreadFileText(FileState state, const std::filesystem::path& path,
                           UiLanguage language);

struct IniLoadResult {
    FileState state = FileState::Missing;
    IniDocument document;  // empty unless Loaded
};
IniLoadResult loadIniFileChecked(const std::filesystem::path& path);

// The parsed file, or nothing when it does not exist or cannot be read.
std::optional<IniDocument> loadIniFile(const std::filesystem::path& path);
// A missing file reads as an empty document, as the profile functions see it.
IniDocument loadIniFileOrEmpty(const std::filesystem::path& path);
bool saveIniFile(const std::filesystem::path& path, const IniDocument& document);

// Reads the file (a missing one as empty), lets `edit` change it and replaces
// the file once. A file that exists but cannot be read is left alone, so an
// edit never replaces contents it could not see. Returns false on failure.
template <typename Edit>
bool editIniFile(const std::filesystem::path& path, Edit&& edit);

// One key, one file read / one file replacement each: for the few places that
// touch a single value. Batches of keys go through IniDocument.
std::string readProfileString(const std::filesystem::path& path, std::string_view section,
                              std::string_view key, std::size_t bufferSize);
bool writeProfileString(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::string_view value);

namespace detail {
std::optional<IniDocument> loadForEdit(const std::filesystem::path& path);
}

template <typename Edit>
bool editIniFile(const std::filesystem::path& path, Edit&& edit) {
    auto document = detail::loadForEdit(path);
    if (!document) {
        return false;
    }
    edit(*document);
    return saveIniFile(path, *document);
}

}  // namespace tarvik
