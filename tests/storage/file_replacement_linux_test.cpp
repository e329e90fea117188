// What the system sees of a file replacement on Linux: the temporary file's
// permissions from its creation on, and the flushes to the disk around the
// rename. fsync and rename are wrapped here (the program's own calls resolve
// to these) and passed on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/profile_file.h"
#include "tests/support/temp_folder.h"

namespace {

std::mutex callsMutex;
std::vector<std::string> calls;
std::atomic<bool> recording{false};

void record(std::string call) {
    if (recording) {
        std::lock_guard lock(callsMutex);
        calls.push_back(std::move(call));
    }
}

std::string pathOfDescriptor(int fd) {
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    record("fsync " + pathOfDescriptor(fd));
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    record(std::string("rename ") + from + " " + to);
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(FileReplacement, TheNewBytesAreOnTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    TempFolder folder;
    const fs::path path = fs::canonical(folder.path()) / "Macro_EN.dat";
    ASSERT_TRUE(replaceFileAtomically(path, "old"));
    {
        std::lock_guard lock(callsMutex);
        calls.clear();
    }
    recording = true;
    ASSERT_TRUE(replaceFileAtomically(path, "new"));
    recording = false;

    std::lock_guard lock(callsMutex);
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    const std::string temporary = calls[0].substr(std::string("fsync ").size());
    EXPECT_EQ(temporary.rfind(path.string() + ".tmp-", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "rename " + temporary + " " + path.string());
    EXPECT_EQ(calls[2], "fsync " + path.parent_path().string());
}

// Another user must never see a private file's bytes: the temporary copy has
// the final permissions from the moment it exists, not only once written.
TEST(FileReplacement, ThePrivateFilesTemporaryCopyIsPrivateFromItsCreation) {
    TempFolder folder;
    const fs::path path = folder.path() / "Macro_EN.dat";
    ASSERT_TRUE(replaceFileAtomically(path, "old"));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const mode_t oldMask = ::umask(022);

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_CREATE), 0);
    const int folderFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    // Large enough that the writing takes a while after the creation.
    const std::string bytes(32u << 20, 'x');
    std::thread writer([&] { EXPECT_TRUE(replaceFileAtomically(path, bytes)); });

    alignas(inotify_event) char buffer[4096];
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    const auto* event = reinterpret_cast<const inotify_event*>(buffer);
    struct stat status = {};
    const int seen = ::fstatat(folderFd, event->name, &status, AT_SYMLINK_NOFOLLOW);
    writer.join();
    ::umask(oldMask);
    ::close(folderFd);
    ::close(watch);

    ASSERT_EQ(seen, 0) << event->name;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << event->name;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tarvik
