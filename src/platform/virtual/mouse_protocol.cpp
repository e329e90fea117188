#include "platform/virtual/mouse_protocol.h"

namespace tarvik {

namespace {

bool isKnownType(std::uint8_t type) {
    return type >= static_cast<std::uint8_t>(MouseFrameType::Hello) &&
           type <= static_cast<std::uint8_t>(MouseFrameType::Unplug);
}

void appendLength(std::vector<std::uint8_t>& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::size_t readLength(std::span<const std::uint8_t> bytes) {
    return static_cast<std::size_t>(bytes[0]) | (static_cast<std::size_t>(bytes[1]) << 8);
}

}  // namespace

std::vector<std::uint8_t> encodeMouseFrame(MouseFrameType type,
                                           std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    frame.reserve(kMouseFrameHeaderLength + payload.size());
    frame.push_back(static_cast<std::uint8_t>(type));
    appendLength(frame, payload.size());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<std::uint8_t> encodeMouseHello(const MouseHello& hello) {
    std::vector<std::uint8_t> payload{kMouseProtocolVersion};
    appendLength(payload, hello.inputReportLength);
    appendLength(payload, hello.featureReportLength);
    return encodeMouseFrame(MouseFrameType::Hello, payload);
}

std::optional<MouseHello> decodeMouseHello(std::span<const std::uint8_t> payload) {
    if (payload.size() != 5 || payload[0] != kMouseProtocolVersion) {
        return std::nullopt;
    }
    MouseHello hello;
    hello.inputReportLength = readLength(payload.subspan(1));
    hello.featureReportLength = readLength(payload.subspan(3));
    for (std::size_t length : {hello.inputReportLength, hello.featureReportLength}) {
        if (length == 0 || length > kMaxMouseFramePayload) {
            return std::nullopt;
        }
    }
    return hello;
}

void MouseFrameReader::append(std::span<const std::uint8_t> bytes) {
    if (failed_) {
        return;
    }
    // Drop what has been handed out before the buffer grows.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > kMaxMouseFramePayload) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<MouseFrame> MouseFrameReader::next() {
    if (failed_) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> pending(buffer_.data() + start_, buffer_.size() - start_);
    if (pending.empty()) {
        return std::nullopt;
    }
    if (!isKnownType(pending[0])) {
        failed_ = true;
        return std::nullopt;
    }
    if (pending.size() < kMouseFrameHeaderLength) {
        return std::nullopt;
    }
    const std::size_t length = readLength(pending.subspan(1));
    if (length > kMaxMouseFramePayload) {
        failed_ = true;
        return std::nullopt;
    }
    if (pending.size() < kMouseFrameHeaderLength + length) {
        return std::nullopt;
    }
    MouseFrame frame;
    frame.type = static_cast<MouseFrameType>(pending[0]);
    const auto payload = pending.subspan(kMouseFrameHeaderLength, length);
    frame.payload.assign(payload.begin(), payload.end());
    start_ += kMouseFrameHeaderLength + length;
    return frame;
}

}  // namespace tarvik
