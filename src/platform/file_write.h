// Writing a file so that a crash, a power cut or a full disk never leaves it
// cut short, and no other user can read a private file's bytes while it is
// being written. The profile-file engine builds its atomic replacement on
// these few calls; each platform has its own file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

class WritableFile {
  public:
    // A new file that must not exist yet (an existing file or link at the
    // path is never opened). With `permissions` the file has exactly those
    // from its creation on, so its bytes are never readable by more users
    // than the file it will replace; without, the system's default for new
    // files (0666 less the umask; on Windows the folder's). Nothing when it
    // cannot be created.
    static std::optional<WritableFile> createNew(const std::filesystem::path& path,
                                                 std::optional<std::filesystem::perms> permissions);
    // An existing regular file, to be read and rewritten in place; a
    // symbolic link at the path is not followed.
    static std::optional<WritableFile> openExisting(const std::filesystem::path& path);

    WritableFile(WritableFile&& other) noexcept;
    WritableFile& operator=(WritableFile&& other) noexcept;
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    ~WritableFile();

    // The file's whole contents, or nothing on a read error.
    std::optional<std::string> readAll();
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Makes the disk hold room for `size` bytes of the file before they are
    // written, so that the writing cannot fail for space. The file may
    // become that long. False when the room is not there.
    bool reserve(std::uint64_t size);
    bool resize(std::uint64_t size);
    // Sends the file's data to the disk, past the system's caches.
    bool flushToDisk();

  private:
    explicit WritableFile(std::intptr_t handle) : handle_(handle) {}
    void close();

    std::intptr_t handle_;  // a file descriptor or a HANDLE
};

// Sends a folder's entries to the disk, so that a file renamed into it is
// there after a power cut. Where the system keeps them safe by itself
// (Windows' journalled file systems) this does nothing.
bool flushFolderToDisk(const std::filesystem::path& folder);

}  // namespace tarvik
