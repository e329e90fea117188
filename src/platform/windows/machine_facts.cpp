#include "platform/machine_facts.h"

#include <windows.h>

#include <set>

#include "core/mouse_identity.h"
#include "platform/system.h"

namespace tarvik {

// Windows has no udev, uinput or evdev: the mouse's collections, whether
// they open, and the taskbar's notification area.
MachineFacts gatherMachineFacts(const MachinePlaces&) {
    MachineFacts facts;
    const auto backend = makeSystemHidBackend();
    std::set<std::string> seen;
    for (const HidCollectionInfo& info : backend->enumerate()) {
        if (info.vendorId != kMouseVendorId || info.productId != kMouseProductId ||
            !seen.insert(info.path).second) {
            continue;
        }
        const bool vendor = info.usagePage == kReadCollectionUsagePage ||
                            info.usagePage == kWriteCollectionUsagePage;
        if (!vendor) {
            continue;  // the pointer's own collections are the system's
        }
        facts.mouseNodes.push_back(info.path);
        HidProblem problem;
        if (!backend->open(
                info,
                info.usagePage == kReadCollectionUsagePage ? HidAccess::Read : HidAccess::Write,
                &problem)) {
            facts.mouseNodesRefused.push_back(info.path);
        }
    }
    facts.session = DisplaySession::X11;  // the desktop's own input
    facts.xtest = true;
    facts.trayHost = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    return facts;
}

}  // namespace tarvik
