// The command-line tool: the program's file operations without a window.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/device_settings.h"

namespace tarvik {

// Runs one command line (without the program name). `defaultFolder` is the
// program folder used when --folder is not given. Returns the exit status.
int runTarvikctl(const std::vector<std::string>& args, const std::filesystem::path& defaultFolder,
                 std::ostream& out, std::ostream& err);

// One line of JSON describing configuration `n`.
std::string configurationJson(int n, const DeviceSettings& settings);

}  // namespace tarvik
