// The macro file's worked example: a macro named Go that presses and
// releases G (50 ms after the press, 30 ms after the release), repeat off,
// repeat count 1, and its record text written out field by field.
#pragma once

#include <string>
#include <string_view>

#include "core/macro_record.h"

namespace tarvik {

inline std::string repeat(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

inline MacroRecord goMacro() {
    MacroRecord record;
    record.setName("Go");
    record.repeatCount = 1;
    record.eventCount = 2;
    record.setEvent(0, {71, kActionDown, 50});
    record.setEvent(1, {71, kActionUp, 30});
    return record;
}

// Name G, o, terminator and 17 zero units; header; the two events; 253 empty slots.
inline std::string goText() {
    return "071000111000000000" + repeat("000", 34) + "000001000002" + "071001050000" +
           "071002030000" + repeat("000000000000", 253);
}

}  // namespace tarvik
