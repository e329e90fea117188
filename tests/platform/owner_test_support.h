// Owner channels for tests: on Linux in a temporary folder, on Windows the
// user's own channel with names no running program uses.
#pragma once

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "platform/owner_channel.h"
#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include "platform/windows/pipe_owner_channel.h"
#else
#include "platform/linux/unix_owner_channel.h"
#endif

namespace tarvik {

inline std::string uniqueOwnerName() {
    static std::random_device random;
    return ownerNameFor("test:" + std::to_string(random()) + ":" + std::to_string(random()));
}

class OwnerChannelFixture {
  public:
    explicit OwnerChannelFixture(std::chrono::milliseconds transferTimeout = kOwnerTransferTimeout)
#ifdef _WIN32
        : channel_(makePipeOwnerChannel(transferTimeout))
#else
        : channel_(makeUnixOwnerChannel(folder(), transferTimeout))
#endif
    {
    }

    OwnerChannel& channel() {
        return *channel_;
    }
    // Where the Linux channel keeps its files.
    std::filesystem::path folder() const {
        return temp_.path() / "run";
    }

  private:
    TempFolder temp_;
    std::unique_ptr<OwnerChannel> channel_;
};

}  // namespace tarvik
