#include "storage/profile_file.h"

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
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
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

bool writeWhole(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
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
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            // No temporary file can be made here (a folder we may not
            // create files in, a name at the length limit): an existing
            // file is still written, in place, as it cannot be renamed over.
            return exists && writeWhole(target, bytes);
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    if (exists) {
        fs::permissions(temporary, status.permissions(), fs::perm_options::replace, error);
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

IniLoadResult loadIniFileChecked(const fs::path& path) {
    std::error_code error;
    if (fs::status(path, error).type() == fs::file_type::not_found) {
        return {FileState::Missing, {}};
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
    if (loaded.state == FileState::Unreadable) {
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
