#include "platform/linux/layout_key_presser.h"

#include <utility>

#include "platform/key_table.h"

namespace tarvik {

namespace {

constexpr std::uint16_t kLeftShiftCode = 42;

}  // namespace

LayoutKeyPresser::LayoutKeyPresser(KeyboardLayout* layout, Emit emit)
    : layout_(layout), emit_(std::move(emit)) {}

std::optional<LayoutKey> LayoutKeyPresser::keyOf(std::uint8_t virtualKey) const {
    if (layout_ != nullptr) {
        return layout_->keyOf(virtualKey);
    }
    const std::uint16_t code = evdevCodeOf(virtualKey);
    return code == 0 ? std::nullopt : std::optional<LayoutKey>(LayoutKey{code});
}

void LayoutKeyPresser::key(const KeyStroke& stroke) {
    std::optional<LayoutKey>& pressed = pressed_[stroke.virtualKey];
    if (!stroke.up) {
        // A second down of a held key repeats it as it went down.
        const std::optional<LayoutKey> key = pressed ? pressed : keyOf(stroke.virtualKey);
        if (!key || key->evdevCode >= heldByStroke_.size()) {
            return;
        }
        if (!pressed) {
            if (key->shift) {
                holdModifier(kLeftShiftCode);
            }
            if (key->levelThree != 0) {
                holdModifier(key->levelThree);
            }
        }
        pressed = key;
        heldByStroke_[key->evdevCode] = true;
        emit_(key->evdevCode, 1);
        return;
    }
    // A release of a key this program did not press goes out all the same,
    // so that nothing stays held.
    const std::optional<LayoutKey> key = pressed ? pressed : keyOf(stroke.virtualKey);
    pressed.reset();
    if (!key || key->evdevCode >= heldByStroke_.size()) {
        return;
    }
    heldByStroke_[key->evdevCode] = false;
    if (levelHolds_[key->evdevCode] == 0) {
        emit_(key->evdevCode, 0);
    }
    if (key->levelThree != 0) {
        releaseModifier(key->levelThree);
    }
    if (key->shift) {
        releaseModifier(kLeftShiftCode);
    }
}

void LayoutKeyPresser::holdModifier(std::uint16_t code) {
    if (code >= levelHolds_.size()) {
        return;
    }
    if (levelHolds_[code]++ == 0 && !heldByStroke_[code]) {
        emit_(code, 1);
    }
}

void LayoutKeyPresser::releaseModifier(std::uint16_t code) {
    if (code >= levelHolds_.size() || levelHolds_[code] == 0) {
        return;
    }
    if (--levelHolds_[code] == 0 && !heldByStroke_[code]) {
        emit_(code, 0);
    }
}

}  // namespace tarvik
