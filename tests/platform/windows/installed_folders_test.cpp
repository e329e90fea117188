#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/executable_path.h"

namespace tarvik {
namespace {

// Installed on Windows: the shipped files beside the .exe, the user's in the
// roaming application data folder, which the environment names as APPDATA.
TEST(InstalledFoldersTest, DataBesideTheExeUserInRoamingAppData) {
    const std::filesystem::path exe = L"C:\\Users\\ann\\AppData\\Local\\Programs\\TARVIK Mouse";
    const InstalledFolders folders = installedFolders(exe);
    EXPECT_EQ(folders.data, exe);
    const wchar_t* appData = _wgetenv(L"APPDATA");
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(folders.user, std::filesystem::path(appData) / L"TARVIK Mouse");
}

}  // namespace
}  // namespace tarvik
