#include "platform/linux/own_xtest_keys.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

TEST(OwnXTestKeys, aKeyIsTheProgramsOnceAndOnlyWhileACaptureWatches) {
    OwnXTestKeys keys;
    const OwnXTestKeys::Clock::time_point start{100s};
    keys.sent(38, true, start);  // nobody watches: no note
    EXPECT_FALSE(keys.takeOwn(38, true, start));

    keys.watch(true);
    keys.sent(38, true, start);
    keys.sent(38, false, start);
    EXPECT_FALSE(keys.takeOwn(39, true, start));  // another key
    EXPECT_TRUE(keys.takeOwn(38, false, start));  // a release may come back first
    EXPECT_TRUE(keys.takeOwn(38, true, start));
    EXPECT_FALSE(keys.takeOwn(38, true, start));  // the same key again is somebody else's

    // A note the server never answered does not claim a later key.
    keys.sent(40, false, start);
    EXPECT_FALSE(keys.takeOwn(40, false, start + OwnXTestKeys::kNoteLife + 1ms));

    keys.sent(41, true, start);
    keys.watch(false);
    EXPECT_FALSE(keys.takeOwn(41, true, start));
}

}  // namespace
}  // namespace tarvik
