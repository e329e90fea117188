#include <windows.h>

#include "platform/system.h"

namespace tarvik {

namespace {

class WindowsDesktopSettings final : public DesktopSettings {
  public:
    WindowsDesktopSettings()
        : originalPointerSpeed_(pointerSpeed()), originalWheelScrollLines_(wheelScrollLines()) {}

    std::optional<int> pointerSpeed() override {
        int speed = 0;
        if (!SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0)) {
            return std::nullopt;
        }
        return speed;
    }

    bool setPointerSpeed(int speed) override {
        // The speed travels in the pointer argument itself.
        const bool set = SystemParametersInfoW(SPI_SETMOUSESPEED, 0,
                                               reinterpret_cast<PVOID>(static_cast<INT_PTR>(speed)),
                                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
        pointerSpeedChanged_ = pointerSpeedChanged_ || set;
        return set;
    }

    std::optional<int> wheelScrollLines() override {
        UINT lines = 0;
        if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) {
            return std::nullopt;
        }
        return static_cast<int>(lines);
    }

    bool setWheelScrollLines(int lines) override {
        const bool set = SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, static_cast<UINT>(lines),
                                               nullptr, SPIF_UPDATEINIFILE) != FALSE;
        wheelScrollLinesChanged_ = wheelScrollLinesChanged_ || set;
        return set;
    }

    // Only what this program changed: a setting it never touched stays as
    // the user may have set it meanwhile.
    void restoreOriginal() override {
        if (pointerSpeedChanged_ && originalPointerSpeed_) {
            setPointerSpeed(*originalPointerSpeed_);
        }
        if (wheelScrollLinesChanged_ && originalWheelScrollLines_) {
            setWheelScrollLines(*originalWheelScrollLines_);
        }
    }

  private:
    std::optional<int> originalPointerSpeed_;
    std::optional<int> originalWheelScrollLines_;
    bool pointerSpeedChanged_ = false;
    bool wheelScrollLinesChanged_ = false;
};

}  // namespace

std::unique_ptr<DesktopSettings> makeSystemDesktopSettings() {
    return std::make_unique<WindowsDesktopSettings>();
}

}  // namespace tarvik
