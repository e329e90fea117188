// The programs this user runs, by their executables' file names: what the
// dialog of application bindings offers to pick from.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// Sorted, each name once; empty when the system lists none.
std::vector<std::string> runningPrograms();

}  // namespace tarvik
