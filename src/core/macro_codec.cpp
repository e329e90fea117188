#include "core/macro_codec.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"

namespace tarvik {

std::string encodeMacroRecord(const MacroRecord& record) {
    std::string text(kMacroRecordTextLength, '0');
    std::size_t at = 0;
    for (const std::uint8_t byte : record.toBytes()) {
        text[at++] = static_cast<char>('0' + byte / 100);
        text[at++] = static_cast<char>('0' + byte / 10 % 10);
        text[at++] = static_cast<char>('0' + byte % 10);
    }
    return text;
}

MacroRecord decodeMacroRecord(std::string_view text) {
    // Non-ASCII characters are never digits or blanks here; one placeholder
    // per UTF-16 unit keeps the three-unit groups where they belong.
    std::string ascii;
    if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
        for (const char16_t unit : utf8ToUtf16(text)) {
            ascii += unit < 0x80 ? static_cast<char>(unit) : '\x7F';
        }
        text = ascii;
    }
    MacroRecord::Bytes bytes{};
    for (std::size_t d = 0; d < kMacroRecordBytes && 3 * d < text.size(); ++d) {
        bytes[d] = static_cast<std::uint8_t>(parseWinInt(text.substr(3 * d, 3)));
    }
    return MacroRecord::fromBytes(bytes);
}

}  // namespace tarvik
