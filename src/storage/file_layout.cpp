#include "storage/file_layout.h"

#include <array>
#include <fstream>
#include <system_error>

#include "core/application_id.h"
#include "core/user_texts.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace fs = std::filesystem;

std::string_view layoutName(FileLayout layout) {
    switch (layout) {
        case FileLayout::Folder:
            return "folder";
        case FileLayout::Portable:
            return "portable";
        case FileLayout::Installed:
            return "installed";
    }
    return "installed";
}

bool fileIsWritable(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return false;
    }
    // In and out together neither creates nor truncates the file.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    return stream.is_open();
}

FileLocations resolveFileLayout(const fs::path& folderOption, const FileLayoutInputs& inputs) {
    if (!folderOption.empty()) {
        return {FileLayout::Folder, ProgramPaths{folderOption}};
    }
    const fs::path& exe = inputs.executableFolder;
    const ProgramPaths beside{exe};
    std::error_code error;
    const bool marked = fs::exists(exe / kInstalledMarkerName, error);
    const auto canWrite = inputs.canWrite ? inputs.canWrite : fileIsWritable;
    if (!marked && canWrite(beside.settingsFile())) {
        return {FileLayout::Portable, beside};
    }
    return {FileLayout::Installed,
            ProgramPaths{inputs.installedDataFolder, inputs.installedUserFolder}};
}

OperationResult prepareUserFolder(const FileLocations& locations, UiLanguage language) {
    if (locations.layout != FileLayout::Installed) {
        return {};
    }
    const ProgramPaths& paths = locations.paths;
    if (paths.userFolder.empty()) {
        return OperationResult::failed(userText(UserText::NoUserFolder, language));
    }
    std::error_code error;
    if (fs::create_directories(paths.userFolder, error)) {
        // The macros may be private: the folder is the user's alone.
        fs::permissions(paths.userFolder, fs::perms::owner_all, error);
    }
    if (error) {  // also a file of that name
        return OperationResult::failed(userText(UserText::CannotMakeUserFolder, language,
                                                {pathToUtf8(paths.userFolder), error.message()}));
    }
    const ProgramPaths shipped{paths.dataFolder};
    const std::array<std::pair<fs::path, fs::path>, 3> defaults{{
        {shipped.settingsFile(), paths.settingsFile()},
        {shipped.macroFile(UiLanguage::English), paths.macroFile(UiLanguage::English)},
        {shipped.macroFile(UiLanguage::Chinese), paths.macroFile(UiLanguage::Chinese)},
    }};
    for (const auto& [from, to] : defaults) {
        if (fs::exists(to, error) || !fs::is_regular_file(from, error)) {
            continue;  // never over the user's own; a missing default is said where it is read
        }
        // skip_existing: a second program starting at the same moment keeps
        // whichever copy came first.
        if (fs::copy_file(from, to, fs::copy_options::skip_existing, error)) {
            // A shipped file may be read-only; the user's copy is theirs to change.
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, error);
        }
        if (error) {
            return OperationResult::failed(
                userText(UserText::CannotWriteFile, language, {pathToUtf8(to)}) + ": " +
                error.message());
        }
    }
    return {};
}

}  // namespace tarvik
