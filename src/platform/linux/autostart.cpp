#include <cstdlib>

#include "platform/autostart.h"

namespace tarvik {

std::unique_ptr<Autostart> makeSystemAutostart(const std::filesystem::path& program) {
    return std::make_unique<DesktopEntryAutostart>(
        autostartEntryFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), program);
}

}  // namespace tarvik
