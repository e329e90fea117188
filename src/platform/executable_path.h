#pragma once

#include <filesystem>

namespace tarvik {

// The folder of the running program, found from the executable itself and
// never from the working directory. Empty when it cannot be determined.
std::filesystem::path executableFolder();

// Where an installed program keeps its files on this system: the shipped
// files (Linux: <prefix>/share/tarvik-mouse, found from the executable's
// folder; Windows: the executable's folder) and the user's own
// ($XDG_CONFIG_HOME/tarvik-mouse, else ~/.config/tarvik-mouse; Windows:
// %APPDATA%\TARVIK Mouse). `user` is empty when the system names no folder.
struct InstalledFolders {
    std::filesystem::path data;
    std::filesystem::path user;
};
InstalledFolders installedFolders(const std::filesystem::path& executableFolder);

}  // namespace tarvik
