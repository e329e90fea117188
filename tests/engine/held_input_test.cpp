#include "engine/held_input.h"

#include <gtest/gtest.h>

#include "platform/virtual/recording_input_synth.h"

namespace tarvik {
namespace {

TEST(HeldInputLedgerTest, ReleasesWhatIsStillDownAsItWentDown) {
    RecordingInputSynth synth;
    HeldInputLedger ledger(synth);
    ledger.key({16, 0x2A, false, false});  // Shift
    ledger.key({163, 0x1D, false, true});  // right Ctrl, extended
    ledger.key({'A', 0x1E, false, false});
    ledger.key({'A', 0x1E, true, false});  // released by itself: not released again
    ledger.key({16, 0x2A, false, false});  // auto-repeat: still one Shift
    ledger.mouseButton(MouseButton::Left, true);
    ledger.mouseButton(MouseButton::Middle, true);
    ledger.mouseButton(MouseButton::Middle, false);
    EXPECT_TRUE(ledger.anythingHeld());
    synth.clear();

    EXPECT_EQ(ledger.releaseAll(), 3);
    EXPECT_EQ(synth.descriptions(),
              (std::vector<std::string>{"key 16 up scan 0x2a", "key 163 up scan 0x1d ext",
                                        "left up"}));
    EXPECT_FALSE(ledger.anythingHeld());
    synth.clear();
    EXPECT_EQ(ledger.releaseAll(), 0) << "nothing is released twice";
    EXPECT_EQ(synth.eventCount(), 0u);
}

}  // namespace
}  // namespace tarvik
