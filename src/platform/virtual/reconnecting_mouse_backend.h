// The virtual mouse program as a mouse that comes and goes: a HidBackend that
// connects to it whenever it is there, lists nothing while it is not, and
// tells an arrival each time a connection is made again after a removal (the
// program's unplug, or its end). A program started at login waits with it
// for a mouse that is not there yet, as the hidraw backend lets it wait for
// the real one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/hid_backend.h"

namespace tarvik {

// `connect` makes one connection, or nothing while the mouse is not there;
// it is tried again every `interval` while notices are watched.
std::unique_ptr<HidBackend> makeReconnectingMouseBackend(
    std::function<std::unique_ptr<HidBackend>()> connect, std::chrono::milliseconds interval);

}  // namespace tarvik
