// A Wayland compositor for one test: weston as a client of the test's X
// server, its whole output one X window there, so that a Wayland program can
// be driven through XTest and looked at through the X server. Its socket lies
// in the test's runtime folder. Linux only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

namespace tarvik {

class WestonServer {
  public:
    static constexpr const char* kProgram = "/usr/bin/weston";
    // The class (WM_CLASS) of the X window that shows the output.
    static constexpr const char* kOutputClass = "Weston Compositor";
    static constexpr const char* kSocket = "tarvik-test-wayland";

    static bool installed() { return ::access(kProgram, X_OK) == 0; }

    // `runtimeFolder` must be the user's own (mode 0700), as Wayland asks;
    // `home` keeps weston's clients away from the user's settings.
    WestonServer(const std::string& display, const std::filesystem::path& runtimeFolder,
                 const std::filesystem::path& home, int width, int height)
        : log_(home / "weston.log") {
        std::filesystem::create_directories(home);
        const std::string runtime = runtimeFolder.string();
        const std::string homePath = home.string();
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{kProgram, "--backend=x11-backend.so", "--use-pixman",
                                     "--width=" + std::to_string(width),
                                     "--height=" + std::to_string(height),
                                     std::string("--socket=") + kSocket, "--idle-time=0",
                                     "--no-config", "--log=" + log_.string()},
            [display, runtime, homePath] {
                ::setenv("DISPLAY", display.c_str(), 1);
                ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                ::setenv("HOME", homePath.c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
                ::unsetenv("WAYLAND_DISPLAY");
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            });
        // Ready once it listens on its socket.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && !process_->waitFor({})) {
            if (std::filesystem::exists(runtimeFolder / kSocket)) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~WestonServer() {
        if (process_ && !process_->waitFor({})) {
            // Its own clients (the desktop shell's panel) end with it.
            process_->signal(SIGTERM);
            process_->waitFor(std::chrono::seconds(10));
        }
    }
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    bool ready() const { return ready_; }
    // What weston wrote, to say why it did not come up.
    std::string log() const {
        std::ifstream file(log_);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path log_;
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

}  // namespace tarvik
