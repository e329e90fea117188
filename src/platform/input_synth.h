// Synthesised keyboard and mouse-button input. Keys are named by Windows
// virtual-key codes on every platform (macro files store them).
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

enum class MouseButton { Left, Right, Middle };

struct KeyStroke {
    std::uint8_t virtualKey = 0;
    std::uint16_t scanCode = 0;  // as the Windows keyboard layout gives it; 0 for none
    bool up = false;
    bool extended = false;

    bool operator==(const KeyStroke&) const = default;
};

class InputSynth {
  public:
    virtual ~InputSynth() = default;
    virtual void key(const KeyStroke& stroke) = 0;
    virtual void mouseButton(MouseButton button, bool down) = 0;
    // The hardware scan code of a virtual key (MapVirtualKey's VK to VSC).
    virtual std::uint16_t scanCodeOf(std::uint8_t virtualKey) const = 0;
    // False when this backend cannot synthesise anything here; `problem`
    // then says why, for one clear message.
    virtual bool available() const = 0;
    virtual std::string problem() const { return {}; }
};

}  // namespace tarvik
