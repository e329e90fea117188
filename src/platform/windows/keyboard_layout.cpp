// Windows maps virtual keys to keys itself (keybd_event, the keyboard hook):
// the layout service only says which layout is in front.
#include <windows.h>

#include <cstdio>

#include "platform/key_table.h"
#include "platform/system.h"
#include "platform/windows/layout_in_front.h"

namespace tarvik {

namespace {

class WindowsKeyboardLayout final : public KeyboardLayout {
  public:
    std::optional<LayoutKey> keyOf(std::uint8_t virtualKey) override {
        const std::uint16_t code = evdevCodeOf(virtualKey);
        return code == 0 ? std::nullopt : std::optional<LayoutKey>(LayoutKey{code});
    }

    std::optional<std::uint8_t> virtualKeyOf(std::uint16_t evdevCode) override {
        return virtualKeyOfEvdevCode(evdevCode);
    }

    LayoutDescription describe() override {
        // The layout's language identifier, as Windows names layouts (0409: US English).
        char name[16];
        std::snprintf(
            name, sizeof name, "%04x",
            static_cast<unsigned>(LOWORD(reinterpret_cast<UINT_PTR>(keyboardLayoutInFront()))));
        return {name, LayoutSource::ProgramInFront, {}};
    }
};

}  // namespace

std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout() {
    return std::make_unique<WindowsKeyboardLayout>();
}

}  // namespace tarvik
