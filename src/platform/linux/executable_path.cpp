#include "platform/executable_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/application_id.h"

namespace tarvik {

namespace {

// The user's home: $HOME, else the password database's.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir == '/') {
        return found->pw_dir;
    }
    return {};
}

// $XDG_CONFIG_HOME when it is an absolute path (the base directory rules
// ignore a relative one), else ~/.config.
std::filesystem::path configHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / ".config";
}

}  // namespace

std::filesystem::path executableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : exe.parent_path();
}

InstalledFolders installedFolders(const std::filesystem::path& executableFolder) {
    InstalledFolders folders;
    // The build's bin -> share/tarvik-mouse, relative, so a relocated prefix works.
    folders.data = (executableFolder / TARVIK_DATA_FROM_BIN).lexically_normal();
    const std::filesystem::path config = configHome();
    if (!config.empty()) {
        folders.user = config / kUnixFolderName;
    }
    return folders;
}

}  // namespace tarvik
