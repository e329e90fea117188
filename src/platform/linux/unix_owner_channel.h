// The owner channel on Linux: in a folder of the user's own (0700), the lock
// is flock() on <name>.lock and the channel a Unix socket <name>.sock (0600)
// that only peers of the same user may use.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/owner_channel.h"

namespace tarvik {

// `folder` is created 0700 when missing (its parent must exist); one that
// belongs to another user or is not a plain folder is refused, and one of
// ours that others may enter is closed to them. `transferTimeout` bounds each
// stall of a transfer on the server's side: a connected client that sends
// nothing of its request, or takes nothing of the reply, for that long is
// dropped, so that the next can be served. The handler's own work is not
// bounded.
std::unique_ptr<OwnerChannel> makeUnixOwnerChannel(
    std::filesystem::path folder,
    std::chrono::milliseconds transferTimeout = kOwnerTransferTimeout);

enum class OwnerFolderState { Ready, Missing, Refused };

// Whether `folder` is fit to hold the lock and the socket: a folder, not a
// link, owned by `owner`. Group and others lose their access to such a folder
// (it is the owner's to fix). `why` says what is wrong when it is Refused.
OwnerFolderState checkOwnerFolder(const std::filesystem::path& folder, uid_t owner,
                                  std::string& why);

// Where this user's owners meet, or why there is no such place.
struct OwnerFolderChoice {
    std::filesystem::path folder;
    std::string problem;  // set when `folder` is not to be used
};

// A folder no other user can make first: $XDG_RUNTIME_DIR/tarvik when
// XDG_RUNTIME_DIR names an absolute folder (it must be the user's alone, as
// the login session makes it); without one the session's /run/user/<uid>/tarvik
// where that exists, so that programs started outside the session still meet
// those inside it; else $XDG_STATE_HOME/tarvik-mouse/run (by default under
// ~/.local/state), in the user's own home.
OwnerFolderChoice ownerRuntimeFolder();

}  // namespace tarvik
