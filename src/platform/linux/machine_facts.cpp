#include "platform/machine_facts.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string_view>

#include "core/mouse_identity.h"
#include "platform/linux/desktop_settings_backends.h"
#include "platform/linux/hidraw_backend.h"

// X11 last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tarvik {

namespace fs = std::filesystem;

namespace {

bool mayOpenForReal(const fs::path& path, bool write) {
    return ::access(path.c_str(), write ? (R_OK | W_OK) : R_OK) == 0;
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::vector<fs::path> udevRules(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    std::set<fs::path> seen;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(kUdevRuleSuffix)) {
                continue;
            }
            // /lib is /usr/lib on most systems now: one file, seen twice.
            std::error_code canonicalError;
            const fs::path real = fs::canonical(entry.path(), canonicalError);
            if (seen.insert(canonicalError ? entry.path() : real).second) {
                found.push_back(entry.path());
            }
        }
    }
    return found;
}

// A keyboard: its input device reports key events (EV_KEY, bit 1 of "ev")
// and has letter keys (KEY_A is code 30 in the "key" bitmap).
bool isKeyboard(const fs::path& device) {
    std::ifstream evFile(device / "capabilities" / "ev");
    std::string ev;
    if (!(evFile >> ev) || (std::stoul(ev, nullptr, 16) & 0x2) == 0) {
        return false;
    }
    std::ifstream keyFile(device / "capabilities" / "key");
    std::vector<std::string> words;
    for (std::string word; keyFile >> word;) {
        words.push_back(word);
    }
    // The bitmap's words are written highest first; KEY_A is in the lowest.
    return !words.empty() && (std::stoull(words.back(), nullptr, 16) & (1ull << 30)) != 0;
}

bool keyboardsReadable(const MachinePlaces& places, const auto& mayOpen) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(places.inputClass, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("event")) {
            continue;
        }
        try {
            if (isKeyboard(entry.path() / "device") &&
                mayOpen(places.dev / "input" / name, false)) {
                return true;
            }
        } catch (const std::exception&) {
            // A capability file that is not hex: not a keyboard we know.
        }
    }
    return false;
}

void lookAtX11(MachineFacts& facts) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    facts.xtest = XTestQueryExtension(display, &event, &error, &major, &minor);
    const Atom tray = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    facts.trayHost = XGetSelectionOwner(display, tray) != None;
    XCloseDisplay(display);
}

// A StatusNotifierWatcher on the session bus holds tray icons where no X
// tray does (KDE Plasma, GNOME with the AppIndicator extension, Wayland).
bool statusNotifierWatcher() {
    const auto reply =
        runProgram({"/usr/bin/busctl", "--user", "--timeout=2", "call", "org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s",
                    "org.kde.StatusNotifierWatcher"});
    return reply && reply->starts_with("b true");
}

}  // namespace

MachineFacts gatherMachineFacts(const MachinePlaces& places) {
    const auto mayOpen = places.mayOpen ? places.mayOpen : mayOpenForReal;
    MachineFacts facts;
    std::set<std::string> nodes;
    for (const HidCollectionInfo& info :
         makeHidrawBackend(places.hidrawClass, places.dev)->enumerate()) {
        if (info.vendorId == kMouseVendorId && info.productId == kMouseProductId &&
            nodes.insert(info.path).second) {
            facts.mouseNodes.push_back(info.path);
            if (!mayOpen(info.path, true)) {
                facts.mouseNodesRefused.push_back(info.path);
            }
        }
    }
    facts.udevRules = udevRules(places.udevRuleFolders);
    const fs::path uinput = places.dev / "uinput";
    std::error_code error;
    facts.uinputPresent = fs::exists(uinput, error);
    facts.uinputWritable = *facts.uinputPresent && mayOpen(uinput, true);
    facts.keyboardsReadable = keyboardsReadable(places, mayOpen);
    if (places.lookAtSession) {
        if (envSet("WAYLAND_DISPLAY")) {
            facts.session = DisplaySession::Wayland;
        } else if (envSet("DISPLAY")) {
            facts.session = DisplaySession::X11;
        }
        // On Wayland, X11's tray and XTest reach X11 programs only.
        if (facts.session == DisplaySession::X11) {
            lookAtX11(facts);
        }
        facts.trayHost = facts.trayHost || statusNotifierWatcher();
    }
    return facts;
}

}  // namespace tarvik
