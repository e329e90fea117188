#include "platform/linux/linux_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fake system: programs under root/ that write what they were started with
// (their path, each argument in brackets, their folder, their blocked
// signals and their standard output) to log/<pid>.log, and nothing else.
class FakeSystem {
  public:
    FakeSystem() {
        fs::create_directories(root() / "usr/bin");
        fs::create_directories(home());
        fs::create_directories(logs());
    }

    fs::path root() const { return folder_.path() / "root"; }
    fs::path home() const { return folder_.path() / "home"; }
    fs::path logs() const { return folder_.path() / "log"; }

    void install(const std::string& name, bool executable = true) {
        const fs::path program = root() / "usr/bin" / name;
        std::ofstream(program) << "#!/bin/bash\n"
                               << "log='" << logs().string() << "'/$$\n"
                               << "out=$(readlink /proc/$$/fd/1)\n"
                               << "{ printf '%s\\n' \"$0\"\n"
                               << "  for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                               << "  printf 'folder %s\\n' \"$(pwd)\"\n"
                               << "  grep SigBlk /proc/self/status\n"
                               << "  printf 'stdout %s\\n' \"$out\"\n"
                               << "} > \"$log.tmp\" && mv \"$log.tmp\" \"$log.log\"\n";
        fs::permissions(program, executable ? fs::perms::owner_all
                                            : fs::perms::owner_read | fs::perms::owner_write);
    }

    fs::path program(const std::string& name) const { return root() / "usr/bin" / name; }

    // The logs of the programs started so far, once `count` have written
    // theirs (or after ten seconds), in no particular order.
    std::vector<std::string> logsOf(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::vector<std::string> found;
        while (std::chrono::steady_clock::now() < deadline) {
            found.clear();
            for (const auto& entry : fs::directory_iterator(logs())) {
                if (entry.path().extension() == ".log") {
                    std::ifstream in(entry.path());
                    std::stringstream text;
                    text << in.rdbuf();
                    found.push_back(text.str());
                }
            }
            if (found.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        return found;
    }

    // The first lines of the one log: the program and its arguments.
    std::string commandOfOnlyLog() const {
        const auto found = logsOf(1);
        if (found.size() != 1) {
            return "(" + std::to_string(found.size()) + " programs ran)";
        }
        const std::string& log = found.front();
        return log.substr(0, log.find("folder "));
    }

  private:
    TempFolder folder_;
};

TEST(LinuxLauncher, startsTheFirstInstalledProgramOfEachListWithoutArguments) {
    struct Case {
        std::vector<std::string> installed;
        std::vector<std::string> notExecutable;
        LaunchTarget target;
        std::string started;
    };
    const Case cases[] = {
        {{"kcalc", "xcalc"}, {}, LaunchTarget::Calculator, "kcalc"},
        {{"gnome-calculator", "kcalc"}, {}, LaunchTarget::Calculator, "gnome-calculator"},
        {{"xcalc"}, {"galculator"}, LaunchTarget::Calculator, "xcalc"},
        {{"xterm", "x-terminal-emulator"}, {}, LaunchTarget::Terminal, "x-terminal-emulator"},
        {{"konsole", "xterm"}, {"gnome-terminal"}, LaunchTarget::Terminal, "konsole"},
    };
    for (const Case& test : cases) {
        FakeSystem system;
        for (const auto& name : test.installed) {
            system.install(name);
        }
        for (const auto& name : test.notExecutable) {
            system.install(name, false);
        }
        LinuxLauncher launcher(system.root(), system.home());
        EXPECT_TRUE(launcher.launch(test.target)) << test.started;
        EXPECT_EQ(system.commandOfOnlyLog(), system.program(test.started).string() + "\n");
    }
}

TEST(LinuxLauncher, reportsFailureWhenNoProgramIsInstalled) {
    FakeSystem system;
    LinuxLauncher launcher(system.root(), system.home());
    EXPECT_FALSE(launcher.launch(LaunchTarget::Calculator));
    EXPECT_FALSE(launcher.launch(LaunchTarget::Terminal));
    EXPECT_FALSE(launcher.launch(LaunchTarget::ComputerFolder));
    EXPECT_FALSE(launcher.lockScreen());
    EXPECT_FALSE(launcher.openWebAddress("https://example.com"));
}

TEST(LinuxLauncher, opensTheHomeFolderAsTheComputerFolder) {
    FakeSystem system;
    system.install("xdg-open");
    LinuxLauncher launcher(system.root(), system.home());
    ASSERT_TRUE(launcher.launch(LaunchTarget::ComputerFolder));
    EXPECT_EQ(system.commandOfOnlyLog(),
              system.program("xdg-open").string() + "\n[" + system.home().string() + "]\n");
}

TEST(LinuxLauncher, locksTheSessionThroughLoginctlElseTheScreensaver) {
    {
        FakeSystem system;
        system.install("loginctl");
        system.install("xdg-screensaver");
        LinuxLauncher launcher(system.root(), system.home());
        ASSERT_TRUE(launcher.lockScreen());
        EXPECT_EQ(system.commandOfOnlyLog(),
                  system.program("loginctl").string() + "\n[lock-session]\n");
    }
    {
        FakeSystem system;
        system.install("xdg-screensaver");
        LinuxLauncher launcher(system.root(), system.home());
        ASSERT_TRUE(launcher.lockScreen());
        EXPECT_EQ(system.commandOfOnlyLog(),
                  system.program("xdg-screensaver").string() + "\n[lock]\n");
    }
}

TEST(LinuxLauncher, givesAWebAddressToTheOpenerAsOneArgumentThatNoShellSees) {
    FakeSystem system;
    system.install("xdg-open");
    const fs::path marker = system.logs() / "shell-ran";
    const std::string touch = "touch${IFS}" + marker.string();
    const std::string address =
        "https://example.com/?a=1&b=2;" + touch + "$(" + touch + ")`" + touch + "`|x>y'\"";
    LinuxLauncher launcher(system.root(), system.home());
    ASSERT_TRUE(launcher.openWebAddress(address));
    EXPECT_EQ(system.commandOfOnlyLog(),
              system.program("xdg-open").string() + "\n[" + address + "]\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST(LinuxLauncher, refusesAddressesOfOtherSchemesWithoutStartingAnything) {
    FakeSystem system;
    system.install("xdg-open");
    LinuxLauncher launcher(system.root(), system.home());
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com",
                                "--help", "https://example.com/ $(id)", "smb://server/share"}) {
        EXPECT_FALSE(launcher.openWebAddress(address)) << address;
    }
    // The one address taken is the only program that ran.
    ASSERT_TRUE(launcher.openWebAddress("http://example.com"));
    EXPECT_EQ(system.commandOfOnlyLog(),
              system.program("xdg-open").string() + "\n[http://example.com]\n");
}

TEST(LinuxLauncher, startsProgramsInTheHomeFolderWithNoBlockedSignalsAndWithoutOurOutput) {
    FakeSystem system;
    system.install("xterm");
    LinuxLauncher launcher(system.root(), system.home());
    // The command-line driver waits for SIGINT and SIGTERM with both blocked.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const bool started = launcher.launch(LaunchTarget::Terminal);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(started);

    const auto logs = system.logsOf(1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("folder " + system.home().string() + "\n"), std::string::npos)
        << logs[0];
    EXPECT_NE(logs[0].find("SigBlk:\t0000000000000000\n"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("stdout /dev/null\n"), std::string::npos) << logs[0];
}

TEST(LinuxLauncher, collectsEndedProgramsSoThatNoneStaysAZombie) {
    FakeSystem system;
    system.install("xcalc");
    system.install("xdg-open");
    LinuxLauncher launcher(system.root(), system.home());
    ASSERT_TRUE(launcher.launch(LaunchTarget::Calculator));
    ASSERT_TRUE(launcher.openWebAddress("https://example.com"));
    ASSERT_EQ(system.logsOf(2).size(), 2u);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (launcher.programsRunning() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(launcher.programsRunning(), 0u);
    // Both have been waited for: neither is left as a zombie for us to collect.
    for (const auto& entry : fs::directory_iterator(system.logs())) {
        const pid_t pid = std::stoi(entry.path().stem().string());
        errno = 0;
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << pid;
        EXPECT_EQ(errno, ECHILD) << pid;
    }
}

}  // namespace
}  // namespace tarvik
