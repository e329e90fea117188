// The key table's scan codes against the system's own keyboard layout.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/key_table.h"
#include "platform/system.h"

namespace tarvik {
namespace {

TEST(WindowsScanCodes, theKeyTableGivesWhatAUsLayoutGives) {
    constexpr WORD kUsEnglish = 0x0409;
    if (LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) != kUsEnglish) {
        GTEST_SKIP() << "the keyboard layout here is not US English";
    }
    const auto synth = makeSystemInputSynth();
    for (const KeyMapping& row : keyMappings()) {
        EXPECT_EQ(synth->scanCodeOf(row.virtualKey), row.scanCode) << int{row.virtualKey};
    }
}

}  // namespace
}  // namespace tarvik
