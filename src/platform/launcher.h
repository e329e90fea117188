// The programs and places a button can open. Each target is fixed by the
// backend (full paths or fixed argument vectors); nothing reaches a shell.
#pragma once

#include <string>

namespace tarvik {

enum class LaunchTarget { Calculator, Terminal, ComputerFolder };

class Launcher {
  public:
    virtual ~Launcher() = default;
    virtual bool launch(LaunchTarget target) = 0;
    virtual bool lockScreen() = 0;
    // Opens an http(s) address in the user's browser; other schemes are refused.
    virtual bool openWebAddress(const std::string& address) = 0;
};

}  // namespace tarvik
