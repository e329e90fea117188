// Starts the desktop's calculator, terminal, file manager and screen lock,
// and opens web addresses, each from a fixed list of absolute paths with a
// fixed argument vector; no shell ever sees an argument.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/launcher.h"
#include "platform/linux/child_reaper.h"

namespace tarvik {

class LinuxLauncher final : public Launcher {
  public:
    // The programs are looked up under `root` ("/" on a real system); the
    // computer folder opens `homeFolder`.
    LinuxLauncher(std::filesystem::path root, std::filesystem::path homeFolder);

    bool launch(LaunchTarget target) override;
    bool lockScreen() override;
    bool openWebAddress(const std::string& address) override;

    // Started programs whose end has not been collected yet.
    std::size_t programsRunning() const { return reaper_.pending(); }

  private:
    std::optional<std::filesystem::path> firstProgram(
        std::span<const char* const> candidates) const;
    bool start(const std::optional<std::filesystem::path>& program,
               const std::vector<std::string>& arguments);

    std::filesystem::path root_;
    std::filesystem::path homeFolder_;
    ChildReaper reaper_;
};

}  // namespace tarvik
