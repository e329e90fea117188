// A Launcher that starts nothing and records what it was asked to open.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace tarvik {

class RecordingLauncher : public Launcher {
  public:
    bool launch(LaunchTarget target) override;
    bool lockScreen() override;
    bool openWebAddress(const std::string& address) override;

    // "calculator", "terminal", "computer folder", "lock screen", "web <address>".
    std::vector<std::string> requests() const;

    // False: web addresses are recorded but reported as not opened, as when
    // no program on the system opens them.
    bool opensWebAddresses = true;

  private:
    void record(std::string request);

    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace tarvik
