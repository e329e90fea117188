// The virtual mouse program listens at a Unix socket and is built with the
// Linux build only; the Windows build reaches real mice alone.
#include "platform/system.h"

namespace tarvik {

std::unique_ptr<HidBackend> connectVirtualMouse(const std::string& address, std::string& error) {
    error = "The virtual mouse (" + address +
            ") runs with the Linux build; this Windows build uses the mouse itself.";
    return nullptr;
}

}  // namespace tarvik
