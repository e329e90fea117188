// Small text helpers shared by the file formats: number parsing with the
// rules of the Windows C library, UTF-8 <-> UTF-16 conversion, and the
// case-insensitive name comparison of profile files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// Parses like _wtoi: skips leading white space, takes an optional sign, then
// decimal digits up to the first non-digit. No digits give 0; values beyond
// the 32-bit range saturate to INT32_MAX / INT32_MIN.
std::int32_t parseWinInt(std::string_view text);

// A whole decimal number exactly as "%d" writes it ("7", "-3"; not "07",
// "+7", " 7" or "7x"), or nothing.
std::optional<std::int32_t> parseWholeNumber(std::string_view text);

// Formats like "%d".
std::string formatInt(std::int64_t value);

// Blank space as the profile functions see it (space, tab, CR, LF, VT, FF).
bool isBlank(char c);
std::string_view trimBlanks(std::string_view text);

// Names match without regard to the case of ASCII letters; other characters
// must be equal.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// A hash under which names that equalsIgnoreCase finds equal are equal.
std::uint64_t hashIgnoreCase(std::string_view text);

// Conversions keep unpaired surrogates and invalid bytes round-trippable:
// a lone surrogate is encoded as its three-byte form, an invalid byte is
// decoded as U+FFFD only when going to UTF-16.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The first `maxUnits` UTF-16 code units of a UTF-8 text, never splitting a
// character (a character outside the BMP counts as two units).
std::string_view truncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

// Outside text (a word of a request, a key, a value) as a message shows it:
// in double quotes, and cut after its first kQuotedChars characters with
// "..." after it, so that a message never grows with what it repeats.
inline constexpr std::size_t kQuotedChars = 64;
std::string quotedExcerpt(std::string_view text);

}  // namespace tarvik
