// A short notice on the desktop that tells what a button of the mouse just
// changed. A new notice replaces the one still shown instead of stacking
// beside it; it goes by itself after kNoticeDuration and never takes the
// focus from the program in front.
#pragma once

#include <chrono>
#include <string>

namespace tarvik {

inline constexpr std::chrono::milliseconds kNoticeDuration{1500};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // May be called from any thread; returns without waiting for the desktop.
    virtual void show(const std::string& text) = 0;
};

}  // namespace tarvik
