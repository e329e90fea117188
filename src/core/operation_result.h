// The outcome of one operation of the program: done, or why not, in the
// interface language, with the exit status a command-line tool returns.
#pragma once

#include <string>
#include <utility>

namespace tarvik {

struct OperationResult {
    bool ok = true;
    std::string message;
    int status = 0;  // 0 done, 1 failed, 2 refused as asked (a wrong argument)
    // The failure is a problem the program keeps telling of (the window's
    // notices and status line): a window does not show it again as a message.
    bool noticed = false;

    static OperationResult failed(std::string message, int status = 1) {
        return {false, std::move(message), status};
    }
    explicit operator bool() const { return ok; }
};

}  // namespace tarvik
