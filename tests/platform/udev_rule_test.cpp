// The generated udev rule names the IDs that discovery looks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/mouse_identity.h"
#include "platform/machine_facts.h"

namespace tarvik {
namespace {

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

TEST(UdevRuleTest, GivesTheSeatUserTheMouseOfTheIdentityHeaderAndUinput) {
    std::ifstream file(TARVIK_UDEV_RULE);
    ASSERT_TRUE(file) << TARVIK_UDEV_RULE;
    const std::string rule(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(rule.find('@'), std::string::npos) << "a placeholder was left unfilled";

    const std::string hidraw = "SUBSYSTEM==\"hidraw\", KERNELS==\"????:" + hex4(kMouseVendorId) +
                               ":" + hex4(kMouseProductId) + ".*\", TAG+=\"uaccess\"";
    EXPECT_NE(rule.find(hidraw), std::string::npos) << rule;
    EXPECT_NE(rule.find("KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\""),
              std::string::npos)
        << rule;
    // The doctor looks for the rule by the name it is built under.
    EXPECT_EQ(std::filesystem::path(TARVIK_UDEV_RULE).filename(), kUdevRuleFile);
}

}  // namespace
}  // namespace tarvik
