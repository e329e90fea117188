// The macro buttons of the advanced page (entries 0-6 of its layout): the main
// window hands a press on one of them to whoever edits the macros.
#pragma once

#include <cstdint>

namespace tarvik {

class MacroControls {
  public:
    virtual ~MacroControls() = default;
    // A press on advanced-page entry `entry` (0..6).
    virtual void advancedEntryPressed(std::int32_t entry) = 0;
};

}  // namespace tarvik
