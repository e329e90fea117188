#include "core/macro_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/go_macro.h"

namespace tarvik {
namespace {

TEST(MacroCodec, EncodesTheGoMacroAsThreeDigitsPerByte) {
    const std::string text = encodeMacroRecord(goMacro());
    EXPECT_EQ(text.size(), kMacroRecordTextLength);
    EXPECT_EQ(text, goText());
    EXPECT_EQ(decodeMacroRecord(text), goMacro());
}

TEST(MacroCodec, WritesEveryByteValueWithLeadingZeros) {
    MacroRecord::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    const MacroRecord record = MacroRecord::fromBytes(bytes);
    const std::string text = encodeMacroRecord(record);
    EXPECT_EQ(text.substr(0, 12), "000001002003");
    EXPECT_EQ(text.substr(3 * 9, 9), "009010011");
    EXPECT_EQ(text.substr(3 * 99, 9), "099100101");
    EXPECT_EQ(text.substr(3 * 255, 6), "255000");
    EXPECT_EQ(decodeMacroRecord(text).toBytes(), bytes);
}

TEST(MacroCodec, AShortTextFillsTheRestWithZeros) {
    // 176 characters: the name and header fields, events 0 to 2, and event 3
    // up to the first two digits of its delay's low byte.
    MacroRecord record = goMacro();
    record.eventCount = 4;
    record.setEvent(2, {72, kActionDown, 300});
    record.setEvent(3, {72, kActionUp, 30});
    record.setEvent(4, {73, kActionDown, 30});
    const std::string text = encodeMacroRecord(record).substr(0, 176);
    ASSERT_EQ(text.substr(168), "07200203");

    MacroRecord expected = record;
    expected.setEvent(3, {72, kActionUp, 3});  // the partial group "03"
    expected.setEvent(4, {});
    EXPECT_EQ(decodeMacroRecord(text), expected);
    EXPECT_EQ(decodeMacroRecord(""), MacroRecord{});
}

TEST(MacroCodec, ReadsEachGroupAsWtoiDoesKeepingTheLowEightBits) {
    struct Case {
        std::string group;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {"071", 71}, {"300", 44}, {"999", 231}, {"256", 0}, {"abc", 0},
        {"1a2", 1},  {" 12", 12}, {"-01", 255}, {"+07", 7}, {"--1", 0},
    };
    for (const Case& c : cases) {
        // The group as the repeatCount low byte, followed by a valid field.
        const std::string text = repeat("000", 41) + c.group + "001";
        const MacroRecord record = decodeMacroRecord(text);
        EXPECT_EQ(record.repeatCount & 0xFF, c.byte) << '"' << c.group << '"';
        EXPECT_EQ(record.repeatCount >> 8, 1) << '"' << c.group << '"';
    }
}

TEST(MacroCodec, GroupsCountUtf16UnitsNotBytes) {
    // "宏" is one unit: the first group is "宏07" and reads 0, the second "100".
    const MacroRecord record = decodeMacroRecord("宏07100" + repeat("000", 38) + "005");
    EXPECT_EQ(record.toBytes()[0], 0);
    EXPECT_EQ(record.toBytes()[1], 100);
    EXPECT_EQ(record.repeatEnabled, 5);
}

}  // namespace
}  // namespace tarvik
