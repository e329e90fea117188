// What this machine offers the program, looked at without changing anything:
// the mouse's device nodes and whether this user may open them, the udev
// rule that grants them, synthesised input, the keyboards for recording, a
// tray host. The doctor turns these facts into findings; each platform
// gathers the ones that apply to it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

enum class DisplaySession { None, X11, Wayland };

struct MachineFacts {
    // The mouse's device nodes (hidraw on Linux, the HID collections'
    // paths on Windows), and those of them this user may not open.
    std::vector<std::string> mouseNodes;
    std::vector<std::string> mouseNodesRefused;
    // Linux: the udev rule files for the mouse found in the rule folders
    // (each file once, however its folder was reached).
    std::optional<std::vector<std::filesystem::path>> udevRules;
    // Linux: /dev/uinput, and whether this user may write it.
    std::optional<bool> uinputPresent;
    std::optional<bool> uinputWritable;
    // Linux: whether some keyboard's event node can be read (evdev recording).
    std::optional<bool> keyboardsReadable;
    DisplaySession session = DisplaySession::None;
    bool xtest = false;  // X11's XTest extension answers
    bool trayHost = false;
};

// Where the Linux facts are looked for; tests hand over trees of their own.
struct MachinePlaces {
    std::filesystem::path hidrawClass = "/sys/class/hidraw";
    std::filesystem::path inputClass = "/sys/class/input";
    std::filesystem::path dev = "/dev";
    std::vector<std::filesystem::path> udevRuleFolders = {
        "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
    // Whether this user may open a file for reading (and writing).
    std::function<bool(const std::filesystem::path&, bool write)> mayOpen;
    // Whether the display session is looked at (X11, the session bus).
    bool lookAtSession = true;
};

// The file name the udev rule is shipped under, and how the doctor knows a
// copy of it under another number: "<number>-tarvik-mouse.rules".
inline constexpr const char* kUdevRuleFile = "70-tarvik-mouse.rules";
inline constexpr const char* kUdevRuleSuffix = "-tarvik-mouse.rules";
// The rule must sort before this one, which turns the uaccess tag into the
// seat user's access.
inline constexpr const char* kSeatLateRule = "73-seat-late.rules";

MachineFacts gatherMachineFacts(const MachinePlaces& places = {});

}  // namespace tarvik
