#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/executable_path.h"

namespace tarvik {
namespace {

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(InstalledFoldersTest, DataBesideTheProgramsPrefixUserInTheConfigHome) {
    struct Case {
        const char* what;
        const char* xdgConfigHome;
        const char* expectedUser;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", "/elsewhere/conf", "/elsewhere/conf/tarvik-mouse"},
        {"XDG_CONFIG_HOME unset", nullptr, "/home/tester/.config/tarvik-mouse"},
        {"XDG_CONFIG_HOME empty", "", "/home/tester/.config/tarvik-mouse"},
        {"a relative XDG_CONFIG_HOME is ignored", "conf", "/home/tester/.config/tarvik-mouse"},
    };
    const ScopedEnv home("HOME", "/home/tester");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv config("XDG_CONFIG_HOME", c.xdgConfigHome);
        const InstalledFolders folders = installedFolders("/opt/tarvik/bin");
        EXPECT_EQ(folders.data, std::filesystem::path("/opt/tarvik/share/tarvik-mouse"));
        EXPECT_EQ(folders.user, std::filesystem::path(c.expectedUser));
    }
}

}  // namespace
}  // namespace tarvik
