// The two desktop-wide settings a configuration applies.
#pragma once

#include <optional>
#include <string>

namespace tarvik {

class DesktopSettings {
  public:
    virtual ~DesktopSettings() = default;
    // Pointer speed on the Windows scale 1..20 (10 is the desktop's default).
    // Nothing when the desktop does not let the program read it.
    virtual std::optional<int> pointerSpeed() = 0;
    virtual bool setPointerSpeed(int speed) = 0;
    virtual std::optional<int> wheelScrollLines() = 0;
    virtual bool setWheelScrollLines(int lines) = 0;
    // What this desktop cannot set, in a sentence for the user; empty when
    // both settings work.
    virtual std::string limitations() const { return {}; }
    // Puts back the values the desktop had when this object was made; for
    // the close sequence. Does nothing where nothing can be set.
    virtual void restoreOriginal() {}
};

}  // namespace tarvik
