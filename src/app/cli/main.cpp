#include <iostream>

#include "app/cli/tarvikctl.h"
#include "platform/console.h"
#include "platform/executable_path.h"

int main(int argc, char** argv) {
    auto args = tarvik::utf8CommandLine(argc, argv);
    if (!args.empty()) {
        args.erase(args.begin());
    }
    return tarvik::runTarvikctl(args, tarvik::executableFolder(), std::cout, std::cerr);
}
