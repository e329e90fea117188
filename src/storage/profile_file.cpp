#include "storage/profile_file.h"

#include "core/user_texts.h"
#include "platform/file_write.h"

#include <fstream>
#include <random>
#include <system_error>

namespace tarvik {

namespace fs = std::filesystem;

fs::path pathFromUtf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> readFileBytes(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked as it grows, not from the size beforehand: the file may
        // grow while it is read.
        if (bytes.size() > kMaxProfileFileBytes) {
            return std::nullopt;
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool exceedsProfileFileSize(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return !error && size > kMaxProfileFileBytes;
}

namespace {
std::string temporarySuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    constexpr char kDigits[] = "0123456789abcdef";
    std::string suffix = ".tmp-";
    for (std::uint64_t bits = random(), i = 0; i < 12; ++i, bits >>= 4) {
        suffix += kDigits[bits & 0xF];
    }
    return suffix;
}
}  // namespace

namespace {
// Read-only as the platform marks it: on Windows the read-only attribute,
// which the library reports as no write permission at all; elsewhere the
// owner's write bit. The bits are looked at rather than asking the system
// whether we may write, since root may write anything.
bool markedReadOnly(fs::perms permissions) {
    return (permissions & fs::perms::owner_write) == fs::perms::none;
}

// Rewrites a file in place, for when no temporary file can be made beside
// it. Room for the new bytes is reserved before the first old byte is
// overwritten, and should a write fail all the same the old bytes are put
// back: a full disk never leaves the file cut short.
bool rewriteInPlace(const fs::path& path, std::string_view bytes) {
    std::optional<WritableFile> file = WritableFile::openExisting(path);
    if (!file) {
        return false;
    }
    const std::optional<std::string> old = file->readAll();
    if (!old || old->size() > kMaxProfileFileBytes) {
        return false;
    }
    if (!file->reserve(bytes.size())) {
        file->resize(old->size());
        return false;
    }
    if (file->writeAt(0, bytes) && file->resize(bytes.size()) && file->flushToDisk()) {
        return true;
    }
    file->writeAt(0, *old);
    file->resize(old->size());
    file->flushToDisk();
    return false;
}
}  // namespace

FileWriteProblem fileWriteProblem(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return FileWriteProblem::None;
    }
    if (error || !fs::is_regular_file(status)) {
        return FileWriteProblem::Unreadable;
    }
    return markedReadOnly(status.permissions()) ? FileWriteProblem::ReadOnly
                                                : FileWriteProblem::None;
}

bool replaceFileAtomically(const fs::path& requested, std::string_view bytes) {
    std::error_code error;
    // Replace the file a symbolic link points at, not the link.
    fs::path target = requested;
    if (fs::is_symlink(requested, error)) {
        target = fs::canonical(requested, error);
        if (error) {
            return false;
        }
    }
    if (fileWriteProblem(target) != FileWriteProblem::None) {
        return false;
    }
    const auto status = fs::status(target, error);
    const bool exists = !error && fs::exists(status);
    fs::path temporary = target;
    temporary += temporarySuffix();
    // The temporary file has the final file's permissions from its first
    // byte: a private file's contents are never readable by others on the way.
    std::optional<WritableFile> file = WritableFile::createNew(
        temporary, exists ? std::optional(status.permissions()) : std::nullopt);
    if (!file) {
        // No temporary file can be made here (a folder we may not create
        // files in, a name at the length limit): an existing file is still
        // written, in place, as it cannot be renamed over.
        return exists && rewriteInPlace(target, bytes);
    }
    // On the disk before the rename, so that a power cut leaves the old file
    // or the new one, never an empty one.
    const bool written = file->writeAt(0, bytes) && file->flushToDisk();
    file.reset();
    if (written) {
        fs::rename(temporary, target, error);
    }
    if (!written || error) {
        fs::remove(temporary, error);
        return false;
    }
    flushFolderToDisk(target.parent_path());
    return true;
}

std::string unreadFileText(FileState state, const fs::path& path, UiLanguage language) {
    switch (state) {
        case FileState::Missing:
        case FileState::Loaded:
            return {};
        case FileState::TooLarge:
            return userText(UserText::FileTooLarge, language,
                            {pathToUtf8(path), std::to_string(kMaxProfileFileBytes)});
        case FileState::Unreadable:
            break;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!error && status.type() != fs::file_type::regular) {
        return userText(UserText::NotAFile, language, {pathToUtf8(path)});
    }
    return userText(UserText::CannotReadFile, language, {pathToUtf8(path)});
}

IniLoadResult loadIniFileChecked(const fs::path& path) {
    std::error_code error;
    if (fs::status(path, error).type() == fs::file_type::not_found) {
        return {FileState::Missing, {}};
    }
    if (exceedsProfileFileSize(path)) {
        return {FileState::TooLarge, {}};
    }
    auto bytes = readFileBytes(path);
    if (!bytes) {
        return {FileState::Unreadable, {}};
    }
    return {FileState::Loaded, IniDocument::parse(*bytes)};
}

std::optional<IniDocument> loadIniFile(const fs::path& path) {
    auto loaded = loadIniFileChecked(path);
    if (loaded.state != FileState::Loaded) {
        return std::nullopt;
    }
    return std::move(loaded.document);
}

IniDocument loadIniFileOrEmpty(const fs::path& path) {
    auto document = loadIniFile(path);
    return document ? std::move(*document) : IniDocument{};
}

bool saveIniFile(const fs::path& path, const IniDocument& document) {
    return replaceFileAtomically(path, document.serialize());
}

std::string readProfileString(const fs::path& path, std::string_view section, std::string_view key,
                              std::size_t bufferSize) {
    return loadIniFileOrEmpty(path).read(section, key, bufferSize);
}

namespace detail {
std::optional<IniDocument> loadForEdit(const fs::path& path) {
    auto loaded = loadIniFileChecked(path);
    if (loaded.state != FileState::Missing && loaded.state != FileState::Loaded) {
        return std::nullopt;
    }
    return std::move(loaded.document);
}
}  // namespace detail

bool writeProfileString(const fs::path& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return editIniFile(path, [&](IniDocument& document) { document.write(section, key, value); });
}

}  // namespace tarvik
