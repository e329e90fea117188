// The link between the virtual mouse program and the program it serves, over
// a byte stream (a local socket). Each frame is one type byte, the payload
// length as two bytes (low byte first), then the payload.
//
//   Hello          mouse -> program, once on connect: the report lengths
//   FeatureReport  program -> mouse: one feature report, byte 0 its ID
//   InputReport    mouse -> program: one input report, byte 0 its ID
//   Unplug         mouse -> program: the mouse is gone; the link closes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

enum class MouseFrameType : std::uint8_t {
    Hello = 1,
    FeatureReport = 2,
    InputReport = 3,
    Unplug = 4,
};

struct MouseFrame {
    MouseFrameType type = MouseFrameType::Hello;
    std::vector<std::uint8_t> payload;

    bool operator==(const MouseFrame&) const = default;
};

// What the mouse announces on connect: the lengths of its two collections'
// reports, the report ID byte included.
struct MouseHello {
    std::size_t inputReportLength = 0;
    std::size_t featureReportLength = 0;

    bool operator==(const MouseHello&) const = default;
};

inline constexpr std::uint8_t kMouseProtocolVersion = 1;
// The loopback TCP entrance of the virtual mouse program: a client first
// sends the secret of this many hex digits from the entrance file. At most
// kMaxWaitingTcpClients connections wait to give it at once; a further one
// pushes out the one that has waited longest, so that a flood cannot hold
// the entrance while a program that gives the secret at once still gets in.
inline constexpr std::size_t kTcpSecretLength = 32;
inline constexpr std::size_t kMaxWaitingTcpClients = 8;
// No report of the virtual mouse is longer; longer frames are refused.
inline constexpr std::size_t kMaxMouseFramePayload = 4096;
inline constexpr std::size_t kMouseFrameHeaderLength = 3;

// The payload must not exceed kMaxMouseFramePayload.
std::vector<std::uint8_t> encodeMouseFrame(MouseFrameType type,
                                           std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> encodeMouseHello(const MouseHello& hello);
// Nothing when the payload is not a Hello of this protocol version or names
// a length outside 1 to kMaxMouseFramePayload.
std::optional<MouseHello> decodeMouseHello(std::span<const std::uint8_t> payload);

// Cuts a byte stream into frames, whatever pieces the bytes arrive in.
class MouseFrameReader {
  public:
    void append(std::span<const std::uint8_t> bytes);
    // The next complete frame; nothing while more bytes are needed or once
    // the stream has failed.
    std::optional<MouseFrame> next();
    // True once the stream held something that is no frame (an unknown type
    // or an oversized payload); nothing after that point is trusted.
    bool failed() const { return failed_; }

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool failed_ = false;
};

}  // namespace tarvik
