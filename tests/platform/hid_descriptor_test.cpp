#include "platform/hid_descriptor.h"

#include <gtest/gtest.h>

#include "tests/platform/hid_descriptor_fixtures.h"

namespace tarvik {
namespace {

using fixtures::concat;

HidTopLevelCollection collection(std::uint16_t usagePage, std::uint16_t usage,
                                 std::vector<std::uint8_t> reportIds, std::size_t input,
                                 std::size_t output, std::size_t feature) {
    return {usagePage, usage, std::move(reportIds), input, output, feature};
}

TEST(HidDescriptorTest, OneNodeHoldsThePointerAndBothVendorCollections) {
    const auto descriptor = parseHidReportDescriptor(fixtures::sharedNodeMouse());
    EXPECT_TRUE(descriptor.wellFormed);
    EXPECT_TRUE(descriptor.usesReportIds);
    const std::vector<HidTopLevelCollection> expected = {
        collection(0x01, 0x02, {1}, 7, 0, 0),
        collection(0xFF00, 0x01, {6}, 9, 0, 0),
        collection(0xFF01, 0x01, {7}, 0, 0, 9),
    };
    EXPECT_EQ(descriptor.collections, expected);
}

TEST(HidDescriptorTest, CollectionsOnNodesOfTheirOwnAreReadAlone) {
    const auto read = parseHidReportDescriptor(fixtures::kReadCollection);
    const auto write = parseHidReportDescriptor(fixtures::kWriteCollection);
    ASSERT_TRUE(read.wellFormed && write.wellFormed);
    EXPECT_EQ(read.collections,
              std::vector<HidTopLevelCollection>{collection(0xFF00, 1, {6}, 9, 0, 0)});
    EXPECT_EQ(write.collections,
              std::vector<HidTopLevelCollection>{collection(0xFF01, 1, {7}, 0, 0, 9)});
}

TEST(HidDescriptorTest, UnnumberedReportsHaveNoIdByte) {
    const auto descriptor = parseHidReportDescriptor(fixtures::kUnnumberedKeyboard);
    EXPECT_TRUE(descriptor.wellFormed);
    EXPECT_FALSE(descriptor.usesReportIds);
    EXPECT_EQ(descriptor.collections,
              std::vector<HidTopLevelCollection>{collection(0x01, 0x06, {}, 8, 1, 0)});
}

TEST(HidDescriptorTest, ReportLayoutRules) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        HidTopLevelCollection expected;
    };
    const std::vector<Case> cases = {
        {"push and pop restore report size and ID",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // FF00 / 1
          0x85, 0x06, 0x75, 0x08, 0x95, 0x04,        // ID 6, 4 x 8 bits
          0xA4,                                      // Push
          0x85, 0x07, 0x75, 0x10, 0x95, 0x03,        // ID 7, 3 x 16 bits
          0xB1, 0x02,                                // Feature: 6 bytes
          0xB4,                                      // Pop
          0x81, 0x02,                                // Input with ID 6: 4 bytes
          0xC0},
         collection(0xFF00, 1, {6, 7}, 5, 0, 7)},
        {"long items are skipped",
         {0xFE, 0x03, 0x42, 0xA1, 0x01, 0xC0,        // long item whose data looks like items
          0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // FF00 / 1
          0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0},
         collection(0xFF00, 1, {}, 2, 0, 0)},
        {"fields of one report add up; the longest report of a kind counts",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // FF00 / 1
          0x85, 0x06, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,
          0xA1, 0x02, 0x95, 0x05, 0x81, 0x02, 0xC0,  // nested: 5 more bytes of report 6
          0x85, 0x08, 0x95, 0x03, 0x81, 0x02,        // report 8: 3 bytes
          0x85, 0x06, 0x95, 0x02, 0xB1, 0x02,        // feature report 6: 2 bytes
          0xC0},
         collection(0xFF00, 1, {6, 8}, 8, 0, 3)},
        {"bits round up to whole bytes",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x01, 0x95, 0x09, 0x81, 0x02, 0xC0},
         collection(0x01, 0x02, {}, 2, 0, 0)},
        {"a four-byte usage carries its own page",
         {0x05, 0x01,                    // Generic Desktop
          0x0B, 0x01, 0x00, 0x01, 0xFF,  // Usage (FF01 / 1)
          0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0xC0},
         collection(0xFF01, 1, {}, 0, 0, 1)},
        {"the first usage names the collection and local items end with it",
         {0x05, 0x01, 0x09, 0x02, 0x09, 0x06, 0xA1, 0x01, 0xC0,  // Mouse, Keyboard
          0xA1, 0x01, 0xC0},                                     // no usage at all
         collection(0x01, 0x02, {}, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto descriptor = parseHidReportDescriptor(c.bytes);
        EXPECT_TRUE(descriptor.wellFormed);
        ASSERT_FALSE(descriptor.collections.empty());
        EXPECT_EQ(descriptor.collections.front(), c.expected);
    }
}

TEST(HidDescriptorTest, BrokenRulesAreFlaggedAndWhatCouldBeReadIsKept) {
    const auto full = fixtures::sharedNodeMouse();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t collections;
    };
    const std::vector<Case> cases = {
        {"missing last End Collection", {full.begin(), full.end() - 1}, 3},
        {"cut inside an item", {full.begin(), full.end() - 22}, 2},
        {"cut inside a long item", {0xA1, 0x01, 0xC0, 0xFE, 0x05, 0x00, 0x01}, 1},
        {"long item header cut", {0xA1, 0x01, 0xC0, 0xFE, 0x05}, 1},
        {"pop without push", {0xB4, 0xA1, 0x01, 0xC0}, 1},
        {"end collection at the top", {0xC0, 0xA1, 0x01, 0xC0}, 1},
        {"report ID 0", {0x85, 0x00, 0xA1, 0x01, 0xC0}, 1},
        {"report ID above 255", {0x86, 0x00, 0x01, 0xA1, 0x01, 0xC0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto descriptor = parseHidReportDescriptor(c.bytes);
        EXPECT_FALSE(descriptor.wellFormed);
        EXPECT_EQ(descriptor.collections.size(), c.collections);
    }
}

TEST(HidDescriptorTest, OversizedReportsAreCappedNotWrapped) {
    // 0xFFFFFFFF x 0xFFFFFFFF bits, twice: a plain sum would wrap to a small length.
    const std::vector<std::uint8_t> bytes = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  //
        0x77, 0xFF, 0xFF, 0xFF, 0xFF,              // Report Size (0xFFFFFFFF)
        0x97, 0xFF, 0xFF, 0xFF, 0xFF,              // Report Count (0xFFFFFFFF)
        0x81, 0x02, 0x81, 0x02, 0xC0};
    const auto descriptor = parseHidReportDescriptor(bytes);
    EXPECT_FALSE(descriptor.wellFormed);
    ASSERT_EQ(descriptor.collections.size(), 1u);
    EXPECT_EQ(descriptor.collections[0].inputReportLength, kMaxHidReportLength);
}

TEST(HidDescriptorTest, EveryPrefixOfTheMouseParsesSafely) {
    const auto full = concat({fixtures::sharedNodeMouse(), fixtures::kUnnumberedKeyboard});
    for (std::size_t length = 0; length <= full.size(); ++length) {
        const auto descriptor = parseHidReportDescriptor({full.data(), length});
        EXPECT_LE(descriptor.collections.size(), 4u);
        for (const auto& c : descriptor.collections) {
            EXPECT_LE(c.inputReportLength, kMaxHidReportLength);
        }
    }
}

}  // namespace
}  // namespace tarvik
