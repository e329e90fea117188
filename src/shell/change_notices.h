// The notice that tells the user what a button of the mouse just put in
// force (a DPI level, the LED, a configuration), shown through the desktop's
// Notifier while the user keeps notices on.
#pragma once

#include <atomic>
#include <string>

#include "core/program_events.h"
#include "core/ui_language.h"
#include "platform/notifier.h"

namespace tarvik {

// "DPI 2 · 1600", "LED off", "Profile 4", in the language.
std::string noticeText(const HostChange& change, UiLanguage language);

// Safe from any thread: the engine's, which makes the changes, and the
// window's, which switches notices on and off.
class ChangeNotices {
  public:
    // Without a notifier nothing is shown.
    explicit ChangeNotices(Notifier* notifier) : notifier_(notifier) {}

    bool shown() const { return shown_.load(); }
    void setShown(bool shown) { shown_ = shown; }

    void tell(const HostChange& change, UiLanguage language);

  private:
    Notifier* notifier_;
    std::atomic<bool> shown_{true};
};

}  // namespace tarvik
