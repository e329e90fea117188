// Where the program's files are: which folder holds the shipped, read-only
// files (skins, factory macros, the default settings and macro files) and
// which one holds the user's own (config.ini, Macro_EN.dat, Macro_CN.dat).
// Every program (the window, tarvikctl) asks this one resolver, in this order:
//   1. --folder DIR: both are DIR.
//   2. portable: a config.ini beside the executable that this user can write,
//      and no marker file tarvik-mouse.installed there: both are the
//      executable's folder (a build folder, a portable copy).
//   3. installed: the platform's data folder and the user's settings folder,
//      filled from the shipped defaults on first start. An installed program
//      never writes into its data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/operation_result.h"
#include "core/ui_language.h"
#include "storage/settings_file.h"

namespace tarvik {

enum class FileLayout { Folder, Portable, Installed };

// "folder", "portable" or "installed", as `tarvikctl paths` prints it.
std::string_view layoutName(FileLayout layout);

// What the platform says about this program and user.
struct FileLayoutInputs {
    std::filesystem::path executableFolder{};
    std::filesystem::path installedDataFolder{};
    // Empty when the system names no folder for the user's settings.
    std::filesystem::path installedUserFolder{};
    // Whether this user may write the file; null: try to open it for writing.
    std::function<bool(const std::filesystem::path&)> canWrite{};
};

struct FileLocations {
    FileLayout layout = FileLayout::Portable;
    ProgramPaths paths;
};

// `folderOption` is --folder's value, empty when it was not given.
FileLocations resolveFileLayout(const std::filesystem::path& folderOption,
                                const FileLayoutInputs& inputs);

// Installed: makes the user folder and copies into it the shipped config.ini
// and macro files it lacks; a file already there is never replaced. The other
// layouts use their folder as it is. Said in `language` when it fails.
OperationResult prepareUserFolder(const FileLocations& locations, UiLanguage language);

// Whether this user may write `file`: it exists and opens for writing
// (without changing it).
bool fileIsWritable(const std::filesystem::path& file);

}  // namespace tarvik
