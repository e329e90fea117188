// Without a uinput device here, only the refusals can be tried; the keys it
// would send are the key table's evdev column.
#include <gtest/gtest.h>

#include "platform/linux/input_synth_backends.h"

namespace tarvik {
namespace {

TEST(UinputSynth, saysWhyNoDeviceCanBeCreated) {
    std::string error;
    EXPECT_FALSE(makeUinputSynth("/nonexistent/uinput", error));
    EXPECT_NE(error.find("cannot open /nonexistent/uinput"), std::string::npos) << error;

    // A file that opens but is no uinput device.
    error.clear();
    EXPECT_FALSE(makeUinputSynth("/dev/null", error));
    EXPECT_NE(error.find("cannot create a uinput device through /dev/null"), std::string::npos)
        << error;
}

}  // namespace
}  // namespace tarvik
