// An X server of its own for one test: Xvfb on a display number it picks
// itself (-displayfd), so that tests running at the same time never meet.
// Linux only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace tarvik {

class XvfbServer {
  public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    static bool installed() { return ::access(kProgram, X_OK) == 0; }

    // display() stays empty when Xvfb is missing or did not come up. The
    // screen is given as WIDTHxHEIGHTxDEPTH.
    explicit XvfbServer(const char* screen = "1024x768x24") {
        int ready[2];
        if (!installed() || ::pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),         const_cast<char*>("-screen"),
                        const_cast<char*>("0"),         const_cast<char*>(screen),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                        const_cast<char*>("-noreset"),  nullptr};
        if (posix_spawn(&pid_, kProgram, &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);

        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        while (pid_ > 0 && ::poll(&wait, 1, 20000) > 0) {
            char c = 0;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        ::close(ready[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        }
    }

    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tarvik
