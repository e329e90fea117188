#pragma once

#include <filesystem>

namespace tarvik {

// The folder of the running program, found from the executable itself and
// never from the working directory. Empty when it cannot be determined.
std::filesystem::path executableFolder();

}  // namespace tarvik
