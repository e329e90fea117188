// A program of the project started on a test's own X server: the display
// set, no Wayland (so that Qt and the backends take X11), a runtime folder of
// the test's own (where the owner of a mouse keeps its lock and control
// socket) and any further variables. Standard error joins standard output,
// which the test reads line by line. Linux only.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace tarvik {

class DisplayProgram : public ChildProcess {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    DisplayProgram(std::vector<std::string> args, const std::string& display,
                   const std::string& runtimeFolder = {}, Environment environment = {})
        : ChildProcess(std::move(args), [display, runtimeFolder, environment] {
              ::setenv("DISPLAY", display.c_str(), 1);
              // XDG_CURRENT_DESKTOP too: on the developer's own GNOME or KDE the
              // program would set that desktop's mouse and wheel settings.
              for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
                                       "XDG_CURRENT_DESKTOP"}) {
                  ::unsetenv(name);
              }
              if (!runtimeFolder.empty()) {
                  ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
              }
              for (const auto& [name, value] : environment) {
                  ::setenv(name.c_str(), value.c_str(), 1);
              }
              ::dup2(STDOUT_FILENO, STDERR_FILENO);
          }) {}

    void send(const std::string& line) { writeLine(line); }
    std::optional<std::string> readLine(Deadline deadline) { return nextLine(deadline); }
    // Reads lines until one holds `text`; false at the deadline.
    bool waitForText(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return readUntil(
            [&](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
    }
    // Reads lines until one equals `line`; false at the deadline.
    bool waitForLine(const std::string& line,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return readUntil([&](const std::string& next) { return next == line; }, timeout);
    }
    std::optional<int> wait(std::chrono::milliseconds timeout) { return waitFor(timeout); }

    // Every line read so far.
    std::vector<std::string> seen;

  private:
    template <typename Match>
    bool readUntil(Match match, std::chrono::milliseconds timeout) {
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        while (const auto next = readLine(deadline)) {
            seen.push_back(*next);
            if (match(*next)) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace tarvik
