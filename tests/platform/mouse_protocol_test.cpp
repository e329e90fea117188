#include "platform/virtual/mouse_protocol.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

std::vector<std::uint8_t> bytesOf(std::initializer_list<std::vector<std::uint8_t>> frames) {
    std::vector<std::uint8_t> bytes;
    for (const auto& frame : frames) {
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

TEST(MouseProtocolTest, FramesSurviveAnySplitOfTheStream) {
    const std::vector<std::uint8_t> report = {0x07, 0x10, 0x01, 0x01, 0, 0, 0, 0, 0};
    const auto stream = bytesOf({
        encodeMouseHello({9, 16}),
        encodeMouseFrame(MouseFrameType::FeatureReport, report),
        encodeMouseFrame(MouseFrameType::Unplug, {}),
    });
    // Every split point, including one byte at a time.
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        MouseFrameReader reader;
        std::vector<MouseFrame> frames;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            reader.append(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
            while (auto frame = reader.next()) {
                frames.push_back(std::move(*frame));
            }
        }
        EXPECT_FALSE(reader.failed());
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].type, MouseFrameType::Hello);
        EXPECT_EQ(decodeMouseHello(frames[0].payload), (MouseHello{9, 16}));
        EXPECT_EQ(frames[1], (MouseFrame{MouseFrameType::FeatureReport, report}));
        EXPECT_EQ(frames[2], (MouseFrame{MouseFrameType::Unplug, {}}));
    }
}

TEST(MouseProtocolTest, LengthsAboveOneByteAreLittleEndian) {
    const std::vector<std::uint8_t> report(300, 0xAB);
    const auto frame = encodeMouseFrame(MouseFrameType::InputReport, report);
    ASSERT_EQ(frame.size(), 303u);
    EXPECT_EQ(frame[1], 0x2C);
    EXPECT_EQ(frame[2], 0x01);
    MouseFrameReader reader;
    reader.append(frame);
    const auto decoded = reader.next();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->payload, report);
}

TEST(MouseProtocolTest, StreamsThatAreNoFramesFail) {
    const std::vector<std::vector<std::uint8_t>> streams = {
        {0x00, 0x00, 0x00},        // type 0
        {0x05, 0x00, 0x00},        // unknown type
        {0x03, 0x01, 0x10, 0x00},  // payload of 4097 bytes
    };
    for (const auto& stream : streams) {
        MouseFrameReader reader;
        reader.append(stream);
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.failed());
        // Nothing after a failure is trusted.
        reader.append(encodeMouseFrame(MouseFrameType::Unplug, {}));
        EXPECT_FALSE(reader.next());
    }
}

TEST(MouseProtocolTest, HelloRejectsOtherVersionsAndImpossibleLengths) {
    const std::vector<std::vector<std::uint8_t>> payloads = {
        {},
        {2, 9, 0, 9, 0},        // another version
        {1, 0, 0, 9, 0},        // no input report
        {1, 9, 0, 0x01, 0x10},  // feature report of 4097 bytes
        {1, 9, 0, 9, 0, 0},     // one byte too many
    };
    for (const auto& payload : payloads) {
        EXPECT_FALSE(decodeMouseHello(payload));
    }
}

}  // namespace
}  // namespace tarvik
