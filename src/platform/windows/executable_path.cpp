#include "platform/executable_path.h"

#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "core/application_id.h"

namespace tarvik {

std::filesystem::path executableFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);  // long paths are not cut
    }
}

InstalledFolders installedFolders(const std::filesystem::path& executableFolder) {
    InstalledFolders folders;
    folders.data = executableFolder;
    PWSTR appData = nullptr;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &appData)) &&
        appData && *appData) {
        // The name is ASCII: no code page can change it.
        folders.user = std::filesystem::path(appData) / std::string(kWindowsFolderName);
    }
    CoTaskMemFree(appData);
    return folders;
}

}  // namespace tarvik
