// What tarvikctl tells the user when the mouse cannot be opened or a device
// could not be looked at.
#pragma once

#include <string>
#include <vector>

#include "platform/hid_backend.h"

namespace tarvik::cli {

// One line, naming the device and what the user can do about it.
std::string hidProblemMessage(const HidProblem& problem);

// One line for each device that discovery could not look at (one of them may
// be the mouse); empty when there is none.
std::string unreadableDevicesMessage(const std::vector<HidProblem>& problems);

}  // namespace tarvik::cli
