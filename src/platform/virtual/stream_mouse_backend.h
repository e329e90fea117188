// The virtual mouse program reached through a byte stream (a Unix socket on
// Linux, loopback TCP on Windows): a HidBackend whose one device has the two
// vendor collections with the report lengths the mouse announced. The end of
// the stream, or an unplug, is the mouse's removal. Each platform supplies
// only the stream; the framing and the backend are shared.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/hid_backend.h"
#include "platform/virtual/mouse_protocol.h"

namespace tarvik {

class MouseStream {
  public:
    virtual ~MouseStream() = default;
    // Sends every byte; false when the stream is broken.
    virtual bool sendAll(std::span<const std::uint8_t> bytes) = 0;
    // Waits for bytes and returns how many arrived; 0 at the end of the
    // stream or on an error.
    virtual std::size_t receive(std::span<std::uint8_t> buffer) = 0;
    // True when bytes (or the end) can be received within `timeout`.
    virtual bool waitReadable(std::chrono::milliseconds timeout) = 0;
    // Ends both directions: a receive() that waits returns. Safe to call
    // from another thread while receive() waits.
    virtual void shutdown() = 0;
};

inline constexpr std::chrono::seconds kMouseHelloTimeout{5};

// Waits for the mouse's Hello; `reader` keeps any bytes that followed it.
std::optional<MouseHello> receiveMouseHello(MouseStream& stream, MouseFrameReader& reader,
                                            std::chrono::milliseconds timeout = kMouseHelloTimeout);

// The backend over a stream whose Hello has been received. `path` names the
// device in the collections it lists.
std::unique_ptr<HidBackend> makeStreamMouseBackend(std::unique_ptr<MouseStream> stream,
                                                   const MouseHello& hello, MouseFrameReader reader,
                                                   std::string path);

}  // namespace tarvik
