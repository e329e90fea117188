// The doctor: what the program needs on this machine, each finding with the
// fix of a problem, for `tarvikctl doctor` and for the window's first
// message at start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "platform/desktop_settings.h"
#include "platform/machine_facts.h"

namespace tarvik {

enum class Severity {
    Ok,
    Note,     // works, with a limit that nothing on this machine changes
    Limited,  // works in part; the fix makes it whole
    Problem,  // does not work
};

struct Finding {
    Severity severity = Severity::Ok;
    std::string text;
    std::string fix;  // empty when there is nothing to do

    bool operator==(const Finding&) const = default;
};

// The findings in the order the program needs things: the mouse, its udev
// rule, pressing keys, recording them, the tray, the desktop settings.
std::vector<Finding> examineMachine(const MachineFacts& facts, const DesktopLimits& desktop,
                                    UiLanguage language);

// 0 only when all is well: nothing limited, no problem.
int doctorExitStatus(const std::vector<Finding>& findings);

// The findings as lines for a terminal.
std::string describeFindings(const std::vector<Finding>& findings, UiLanguage language);

// The window's message at start: the first problem and its fix; nothing when
// nothing keeps the program from working.
std::optional<std::string> firstProblem(const std::vector<Finding>& findings, UiLanguage language);

// The same for a window program that holds the mouse: what keeps it from
// working beyond the mouse it has opened.
std::optional<std::string> windowStartProblem(MachineFacts facts, const DesktopLimits& desktop,
                                              UiLanguage language);

}  // namespace tarvik
