#include "ui/macro_editor/menu_look.h"

#include "core/text.h"

namespace tarvik {

namespace {

std::uint8_t channelAt(std::uint8_t start, std::uint8_t end, std::int32_t line,
                       std::int32_t height) {
    const auto step =
        static_cast<std::int32_t>(static_cast<float>(end - start) / static_cast<float>(height));
    return static_cast<std::uint8_t>((start + step * line) & 0xFF);
}

}  // namespace

MenuItemSize menuItemSize(std::string_view utf8Text, bool separator) {
    if (separator) {
        return {0, kMenuLook.separatorHeight};
    }
    const auto characters = static_cast<std::int32_t>(utf8ToUtf16(utf8Text).size());
    return {kMenuLook.characterWidth * characters, kMenuLook.itemHeight};
}

MenuColour selectionLineColour(std::int32_t line, std::int32_t height) {
    if (height <= 0) {
        return kMenuLook.selectionTop;
    }
    const MenuColour& top = kMenuLook.selectionTop;
    const MenuColour& bottom = kMenuLook.selectionBottom;
    return {channelAt(top.red, bottom.red, line, height),
            channelAt(top.green, bottom.green, line, height),
            channelAt(top.blue, bottom.blue, line, height)};
}

}  // namespace tarvik
