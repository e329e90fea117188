#include "platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tarvik {

namespace {

constexpr std::intptr_t kClosed = -1;

int fdOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::optional<WritableFile> WritableFile::createNew(
    const std::filesystem::path& path, std::optional<std::filesystem::perms> permissions) {
    // The umask can only take bits away, so the file is never more open than
    // asked for, even before the fchmod puts back what the umask took.
    const mode_t mode =
        permissions ? static_cast<mode_t>(*permissions & std::filesystem::perms::mask) : 0666;
    const int fd =
        openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return std::nullopt;
    }
    WritableFile file(fd);
    if (permissions && ::fchmod(fd, mode) != 0) {
        file.close();
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return file;
}

std::optional<WritableFile> WritableFile::openExisting(const std::filesystem::path& path) {
    const int fd = openRetrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    WritableFile file(fd);
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return file;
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
        ::close(fdOf(handle_));
        handle_ = kClosed;
    }
}

std::optional<std::string> WritableFile::readAll() {
    std::string bytes;
    char chunk[16384];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fdOf(handle_), chunk, sizeof chunk, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
}

bool WritableFile::writeAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put =
            ::pwrite(fdOf(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool WritableFile::reserve(std::uint64_t size) {
    struct stat status = {};
    if (::fstat(fdOf(handle_), &status) != 0) {
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) >= size) {
        return true;
    }
    const int result = ::posix_fallocate(fdOf(handle_), 0, static_cast<off_t>(size));
    // A file system that cannot reserve at all still gets the write; the
    // caller keeps the old bytes to put back should it fail.
    return result == 0 || result == EOPNOTSUPP || result == EINVAL;
}

bool WritableFile::resize(std::uint64_t size) {
    int result;
    do {
        result = ::ftruncate(fdOf(handle_), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool WritableFile::flushToDisk() {
    return ::fsync(fdOf(handle_)) == 0;
}

bool flushFolderToDisk(const std::filesystem::path& folder) {
    const int fd = openRetrying(folder.empty() ? "." : folder.c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems refuse fsync on a folder (EINVAL); their entries are
    // then as safe as the system makes them.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return flushed;
}

}  // namespace tarvik
