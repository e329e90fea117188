#include "platform/console.h"

namespace tarvik {

std::vector<std::string> utf8CommandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tarvik
