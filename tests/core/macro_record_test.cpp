#include "core/macro_record.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(MacroRecord, BytesFollowTheFileFieldOrder) {
    MacroRecord record;
    record.setName("Go");
    record.repeatEnabled = 1;
    record.repeatCount = 300;
    record.eventCount = 2;
    record.setEvent(0, {71, kActionDown, 50});
    record.setEvent(254, {kLeftButtonCode, kActionUp, 0x1234});

    const MacroRecord::Bytes bytes = record.toBytes();
    EXPECT_EQ(bytes[0], 71);  // 'G', low byte first
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 111);  // 'o'
    for (std::size_t i = 3; i < 40; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
    EXPECT_EQ(bytes[40], 1);   // repeatEnabled
    EXPECT_EQ(bytes[41], 44);  // 300 = 1 * 256 + 44
    EXPECT_EQ(bytes[42], 1);
    EXPECT_EQ(bytes[43], 2);  // eventCount
    EXPECT_EQ(bytes[44], 71);
    EXPECT_EQ(bytes[45], kActionDown);
    EXPECT_EQ(bytes[46], 50);
    EXPECT_EQ(bytes[47], 0);
    EXPECT_EQ(bytes[1060], kLeftButtonCode);  // the last slot
    EXPECT_EQ(bytes[1061], kActionUp);
    EXPECT_EQ(bytes[1062], 0x34);
    EXPECT_EQ(bytes[1063], 0x12);

    EXPECT_EQ(MacroRecord::fromBytes(bytes), record);
}

TEST(MacroRecord, EveryByteSurvivesARoundTrip) {
    MacroRecord::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    EXPECT_EQ(MacroRecord::fromBytes(bytes).toBytes(), bytes);
}

TEST(MacroRecord, NamesAreCutToNineteenUnitsWithoutSplittingACharacter) {
    struct Case {
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {"Go", "Go"},
        {std::string(19, 'x'), std::string(19, 'x')},
        {std::string(25, 'x'), std::string(19, 'x')},
        {"宏编程电竞鼠标", "宏编程电竞鼠标"},
        // The mouse emoji takes two units and would end at unit 20.
        {std::string(18, 'a') + "\U0001F5B1", std::string(18, 'a')},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        MacroRecord record;
        record.setName(c.name);
        EXPECT_EQ(record.nameUtf8(), c.stored);
        EXPECT_EQ(record.name.back(), u'\0');
    }
}

TEST(MacroRecord, ANameIsStoredAsUtf16WithZerosAfterIt) {
    MacroRecord record;
    record.setName("A long previous name");
    record.setName("宏");
    const auto bytes = record.toBytes();
    EXPECT_EQ(bytes[0], 143);  // U+5B8F
    EXPECT_EQ(bytes[1], 91);
    for (std::size_t i = 2; i < 40; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(MacroRecord, ANameWithoutTerminatorReadsAllTwentyUnits) {
    MacroRecord record;
    record.name.fill(u'z');
    EXPECT_EQ(record.nameUtf8(), std::string(20, 'z'));
}

}  // namespace
}  // namespace tarvik
