// Any bytes from the virtual mouse's socket: the frames read must not depend
// on how the stream was cut into pieces, and no frame may exceed the limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/virtual/mouse_protocol.h"

using tarvik::MouseFrame;
using tarvik::MouseFrameReader;

namespace {

std::vector<MouseFrame> readInPieces(const std::uint8_t* data, std::size_t size, std::size_t piece,
                                     bool& failed) {
    MouseFrameReader reader;
    std::vector<MouseFrame> frames;
    for (std::size_t at = 0; at < size; at += piece) {
        reader.append({data + at, std::min(piece, size - at)});
        while (auto frame = reader.next()) {
            if (frame->payload.size() > tarvik::kMaxMouseFramePayload) {
                std::abort();
            }
            frames.push_back(std::move(*frame));
        }
    }
    failed = reader.failed();
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    bool wholeFailed = false;
    bool piecesFailed = false;
    const auto whole = readInPieces(data, size, size, wholeFailed);
    const auto pieces = readInPieces(data, size, 1 + data[0] % 7, piecesFailed);
    if (whole != pieces || wholeFailed != piecesFailed) {
        std::abort();
    }
    for (const auto& frame : whole) {
        if (frame.type == tarvik::MouseFrameType::Hello) {
            (void)tarvik::decodeMouseHello(frame.payload);
        }
    }
    return 0;
}
