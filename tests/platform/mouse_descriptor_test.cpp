#include "platform/virtual/mouse_descriptor.h"

#include <gtest/gtest.h>

#include "core/mouse_identity.h"
#include "platform/hid_descriptor.h"

namespace tarvik {
namespace {

struct Case {
    MouseInterfaceLayout layout;
    std::size_t input;
    std::size_t feature;
};

// What discovery sees of each interface must be the mouse's collections with
// the asked lengths, and the interfaces flagged for input and feature reports
// must be the ones that hold the read and the write collection.
class MouseDescriptorTest : public testing::TestWithParam<Case> {};

TEST_P(MouseDescriptorTest, InterfacesHoldThePointerAndBothVendorCollectionsAtTheAskedLengths) {
    const Case c = GetParam();
    const auto interfaces = mouseInterfaceDescriptors(c.layout, c.input, c.feature);
    ASSERT_EQ(interfaces.size(), c.layout == MouseInterfaceLayout::Shared ? 1u : 3u);

    std::vector<HidTopLevelCollection> all;
    int inputCarriers = 0;
    int featureCarriers = 0;
    for (const auto& interface : interfaces) {
        const auto descriptor = parseHidReportDescriptor(interface.bytes);
        ASSERT_TRUE(descriptor.wellFormed);
        ASSERT_TRUE(descriptor.usesReportIds);
        bool holdsRead = false;
        bool holdsWrite = false;
        for (const auto& collection : descriptor.collections) {
            holdsRead |= collection.usagePage == kReadCollectionUsagePage;
            holdsWrite |= collection.usagePage == kWriteCollectionUsagePage;
            all.push_back(collection);
        }
        EXPECT_EQ(interface.carriesInput, holdsRead);
        EXPECT_EQ(interface.carriesFeature, holdsWrite);
        inputCarriers += interface.carriesInput;
        featureCarriers += interface.carriesFeature;
    }
    EXPECT_EQ(inputCarriers, 1);
    EXPECT_EQ(featureCarriers, 1);

    const std::vector<HidTopLevelCollection> expected = {
        {0x01, 0x02, {1}, 7, 0, 0},
        {kReadCollectionUsagePage, kReadCollectionUsage, {kInputReportId}, c.input, 0, 0},
        {kWriteCollectionUsagePage, kWriteCollectionUsage, {7}, 0, 0, c.feature},
    };
    EXPECT_EQ(all, expected);
}

INSTANTIATE_TEST_SUITE_P(
    LayoutsAndLengths, MouseDescriptorTest,
    testing::Values(Case{MouseInterfaceLayout::Shared, kDefaultInputReportLength,
                         kDefaultFeatureReportLength},
                    Case{MouseInterfaceLayout::Separate, kDefaultInputReportLength,
                         kDefaultFeatureReportLength},
                    // Lengths past one byte of Report Count, and the shortest.
                    Case{MouseInterfaceLayout::Shared, 2, 300},
                    Case{MouseInterfaceLayout::Separate, 4096, 2}));

}  // namespace
}  // namespace tarvik
