#pragma once

#include <string>
#include <vector>

namespace tarvik {

// The command-line arguments as UTF-8, whatever the platform's own encoding;
// also makes the console show UTF-8 output.
std::vector<std::string> utf8CommandLine(int argc, char** argv);

}  // namespace tarvik
