#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "platform/linux/linux_launcher.h"
#include "platform/system.h"
#include "platform/web_address.h"

extern char** environ;

namespace tarvik {

namespace {

constexpr std::array kCalculators = {"/usr/bin/gnome-calculator", "/usr/bin/kcalc",
                                     "/usr/bin/galculator", "/usr/bin/xcalc"};
constexpr std::array kTerminals = {"/usr/bin/x-terminal-emulator", "/usr/bin/gnome-terminal",
                                   "/usr/bin/konsole", "/usr/bin/xterm"};
constexpr std::array kOpeners = {"/usr/bin/xdg-open"};
constexpr std::array kSessionLockers = {"/usr/bin/loginctl"};
constexpr std::array kScreensavers = {"/usr/bin/xdg-screensaver"};

// The launched program gets a clean start: no signal blocked (the
// command-line driver blocks SIGINT and SIGTERM to wait for them) and the
// common ones at their default action, its own session so that a Ctrl+C in this
// program's terminal does not end it, and /dev/null in place of this
// program's standard streams, which a test or a pipe may be reading.
class SpawnSettings {
  public:
    explicit SpawnSettings(const std::filesystem::path& folder) {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) {
            sigaddset(&defaults, signal);
        }
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        // A terminal or file manager then starts in the user's home, not in
        // whatever folder this program was started from.
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
            posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
        }
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

std::filesystem::path userHomeFolder() {
    // The password database, not $HOME: the folder is the user's whatever
    // environment the program was started with.
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

LinuxLauncher::LinuxLauncher(std::filesystem::path root, std::filesystem::path homeFolder)
    : root_(std::move(root)), homeFolder_(std::move(homeFolder)) {}

bool LinuxLauncher::launch(LaunchTarget target) {
    switch (target) {
        case LaunchTarget::Calculator:
            return start(firstProgram(kCalculators), {});
        case LaunchTarget::Terminal:
            return start(firstProgram(kTerminals), {});
        case LaunchTarget::ComputerFolder:
            // The home folder rather than "computer:///": only file managers
            // built on GVfs know that address, while every opener shows a
            // folder, and the home folder is where "Computer" leads the user.
            if (homeFolder_.empty()) {
                return false;
            }
            return start(firstProgram(kOpeners), {homeFolder_.string()});
    }
    return false;
}

bool LinuxLauncher::lockScreen() {
    if (const auto loginctl = firstProgram(kSessionLockers)) {
        return start(loginctl, {"lock-session"});
    }
    return start(firstProgram(kScreensavers), {"lock"});
}

bool LinuxLauncher::openWebAddress(const std::string& address) {
    if (!isWebAddress(address)) {
        return false;
    }
    return start(firstProgram(kOpeners), {address});
}

std::optional<std::filesystem::path> LinuxLauncher::firstProgram(
    std::span<const char* const> candidates) const {
    for (const char* candidate : candidates) {
        const std::filesystem::path program =
            root_ / std::filesystem::path(candidate).relative_path();
        std::error_code error;
        if (std::filesystem::is_regular_file(program, error) &&
            ::access(program.c_str(), X_OK) == 0) {
            return program;
        }
    }
    return std::nullopt;
}

bool LinuxLauncher::start(const std::optional<std::filesystem::path>& program,
                          const std::vector<std::string>& arguments) {
    if (!program) {
        return false;
    }
    std::vector<char*> argv;
    std::string name = program->string();
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const SpawnSettings settings(homeFolder_);
    pid_t pid = 0;
    if (posix_spawn(&pid, name.c_str(), settings.actions(), settings.attributes(), argv.data(),
                    environ) != 0) {
        return false;
    }
    reaper_.adopt(pid);
    return true;
}

std::unique_ptr<Launcher> makeSystemLauncher() {
    // A folder standing in for "/", where a test puts stand-ins of the
    // programs; the environment is the user's own, so it grants nothing.
    const char* root = std::getenv("TARVIK_SYSTEM_ROOT");
    return std::make_unique<LinuxLauncher>(root && *root ? root : "/", userHomeFolder());
}

}  // namespace tarvik
