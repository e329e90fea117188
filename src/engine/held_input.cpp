#include "engine/held_input.h"

#include <algorithm>

namespace tarvik {

void HeldInputLedger::key(const KeyStroke& stroke) {
    std::lock_guard lock(mutex_);
    synth_.key(stroke);
    const auto same = [&](const KeyStroke& held) { return held.virtualKey == stroke.virtualKey; };
    std::erase_if(keys_, same);
    if (!stroke.up) {
        keys_.push_back(stroke);
    }
}

void HeldInputLedger::mouseButton(MouseButton button, bool down) {
    std::lock_guard lock(mutex_);
    synth_.mouseButton(button, down);
    std::erase(buttons_, button);
    if (down) {
        buttons_.push_back(button);
    }
}

int HeldInputLedger::releaseAll() {
    std::lock_guard lock(mutex_);
    int released = 0;
    for (auto held = keys_.rbegin(); held != keys_.rend(); ++held) {
        KeyStroke up = *held;
        up.up = true;
        synth_.key(up);
        ++released;
    }
    for (auto held = buttons_.rbegin(); held != buttons_.rend(); ++held) {
        synth_.mouseButton(*held, false);
        ++released;
    }
    keys_.clear();
    buttons_.clear();
    return released;
}

bool HeldInputLedger::anythingHeld() const {
    std::lock_guard lock(mutex_);
    return !keys_.empty() || !buttons_.empty();
}

}  // namespace tarvik
