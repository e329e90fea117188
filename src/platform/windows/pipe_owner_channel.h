// The owner channel on Windows: a named mutex in the session's namespace for
// the lock and a named pipe, refusing remote clients, that only the current
// user may open. Both names carry the user's SID; the pipe's also the session.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/owner_channel.h"

namespace tarvik {

// `transferTimeout` bounds each stall of a transfer on the server's side: a
// connected client that sends nothing of its request, or takes nothing of the
// reply, for that long is dropped, so that the next can be served. The
// handler's own work is not bounded.
std::unique_ptr<OwnerChannel> makePipeOwnerChannel(
    std::chrono::milliseconds transferTimeout = kOwnerTransferTimeout);

// The kernel object names used for an owner name; empty when the user's SID
// cannot be read.
std::wstring ownerMutexName(const std::string& name);
std::wstring ownerPipeName(const std::string& name);

}  // namespace tarvik
