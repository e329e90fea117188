#include "app/cli/hid_problem_message.h"

namespace tarvik::cli {

std::string hidProblemMessage(const HidProblem& problem) {
    switch (problem.reason) {
        case HidProblemReason::PermissionDenied:
#ifdef _WIN32
            return "no permission on " + problem.path + ": " + problem.detail;
#else
            return "no permission on " + problem.path +
                   ": install the udev rule of the package, which gives the logged-in user access "
                   "to the mouse, then plug the mouse in again";
#endif
        case HidProblemReason::Busy:
            return problem.path + " is in use by another program";
        case HidProblemReason::NoSuchDevice:
        case HidProblemReason::Other:
            break;
    }
    return "cannot open " + problem.path + ": " + problem.detail;
}

std::string unreadableDevicesMessage(const std::vector<HidProblem>& problems) {
    std::string text;
    for (const HidProblem& problem : problems) {
        if (!text.empty()) {
            text += '\n';
        }
        text += "could not look at " + problem.path + ": " + problem.detail;
    }
    return text;
}

}  // namespace tarvik::cli
