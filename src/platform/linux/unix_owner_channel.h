// The owner channel on Linux: in a folder of the user's own (0700), the lock
// is flock() on <name>.lock and the channel a Unix socket <name>.sock (0600)
// that only peers of the same user may use.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/owner_channel.h"

namespace tarvik {

// `folder` is created 0700 when missing (its parent must exist); one that
// belongs to another user, is reachable by others or is not a plain folder is
// refused. A connected client that has not sent its whole request and taken
// the reply within `clientTimeout` is dropped, so that the next can be served.
std::unique_ptr<OwnerChannel> makeUnixOwnerChannel(
    std::filesystem::path folder,
    std::chrono::milliseconds clientTimeout = std::chrono::milliseconds(2000));

// $XDG_RUNTIME_DIR/tarvik, or /tmp/tarvik-<uid> when there is no absolute
// XDG_RUNTIME_DIR.
std::filesystem::path ownerRuntimeFolder();

}  // namespace tarvik
