// A DesktopSettings that keeps the two settings in memory and records every
// change. Either setting can be made unreadable, as on a desktop that does
// not offer it; an unreadable setting is not set either.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_settings.h"

namespace tarvik {

class RecordingDesktopSettings : public DesktopSettings {
  public:
    struct Values {
        std::optional<int> pointerSpeed = 10;
        std::optional<int> wheelScrollLines = 3;
    };

    RecordingDesktopSettings() = default;
    explicit RecordingDesktopSettings(Values start) : original_(start), values_(start) {}

    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    std::optional<int> wheelScrollLines() override;
    bool setWheelScrollLines(int lines) override;
    // Back to the values it was made with, recorded as "restored".
    void restoreOriginal() override;
    // What the desktop is to say it cannot apply (nothing at first).
    void setLimits(DesktopLimits limits);
    DesktopLimit pointerSpeedLimit() const override;
    DesktopLimit wheelScrollLinesLimit() const override;

    Values values() const;
    // "pointer speed 8", "wheel lines 3", "restored", in order.
    std::vector<std::string> changes() const;

  private:
    mutable std::mutex mutex_;
    Values original_;
    Values values_;
    std::vector<std::string> changes_;
    DesktopLimits limits_;
};

}  // namespace tarvik
