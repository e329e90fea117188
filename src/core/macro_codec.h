// The text form of a macro record in the macro files: every byte of the
// record as three decimal digits (leading zeros kept), 3192 characters with
// no separators.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/macro_record.h"

namespace tarvik {

inline constexpr std::size_t kMacroRecordTextLength = 3 * kMacroRecordBytes;

std::string encodeMacroRecord(const MacroRecord& record);

// Reads the text leniently, as files written by hand or cut short still load:
// byte d comes from the three characters at 3 * d (fewer or none at the end
// of a short text), read as _wtoi reads them, so a missing or non-numeric
// group gives 0 and a group above 255 keeps its low eight bits. Positions
// count UTF-16 units, as the profile functions deliver the text.
MacroRecord decodeMacroRecord(std::string_view text);

}  // namespace tarvik
