#include "platform/file_write.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool seekTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

std::uint64_t sizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

}  // namespace

// The permissions a replaced file had are the read-only attribute alone,
// and a read-only file is never replaced: a new file takes the folder's
// access rules, as the file it replaces did.
std::optional<WritableFile> WritableFile::createNew(const std::filesystem::path& path,
                                                    std::optional<std::filesystem::perms>) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    return WritableFile(reinterpret_cast<std::intptr_t>(file));
}

std::optional<WritableFile> WritableFile::openExisting(const std::filesystem::path& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    WritableFile opened(reinterpret_cast<std::intptr_t>(file));
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return opened;
}

WritableFile::WritableFile(WritableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)) {}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

WritableFile::~WritableFile() {
    close();
}

void WritableFile::close() {
    if (handle_ != kClosed) {
        CloseHandle(handleOf(handle_));
        handle_ = kClosed;
    }
}

std::optional<std::string> WritableFile::readAll() {
    const HANDLE file = handleOf(handle_);
    if (!seekTo(file, 0)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(chunk, got);
    }
}

bool WritableFile::writeAt(std::uint64_t offset, std::string_view bytes) {
    const HANDLE file = handleOf(handle_);
    if (!seekTo(file, offset)) {
        return false;
    }
    while (!bytes.empty()) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD put = 0;
        if (!WriteFile(file, bytes.data(), part, &put, nullptr) || put == 0) {
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

// Setting the end of a file allocates its clusters on NTFS, so a full disk
// shows here, before anything is overwritten.
bool WritableFile::reserve(std::uint64_t size) {
    const HANDLE file = handleOf(handle_);
    return sizeOf(file) >= size || resize(size);
}

bool WritableFile::resize(std::uint64_t size) {
    const HANDLE file = handleOf(handle_);
    return seekTo(file, size) && SetEndOfFile(file) != 0;
}

bool WritableFile::flushToDisk() {
    return FlushFileBuffers(handleOf(handle_)) != 0;
}

bool flushFolderToDisk(const std::filesystem::path&) {
    return true;
}

}  // namespace tarvik
