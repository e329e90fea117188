// What every tarvikctl command handler receives, and how it fails.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/tarvikctl.h"
#include "storage/settings_file.h"

namespace tarvik::cli {

// A failure the user can act on: printed (unless the handler already said
// it), then the exit status.
struct CommandError {
    std::string message;
    int status = 1;
};

struct Command {
    ProgramPaths paths;
    FileLayout layout;              // how `paths` were chosen
    std::vector<std::string> args;  // after the command word
    std::ostream& out;
    std::ostream& err;
    const DeviceServices& devices;
    std::string virtualMouseAddress;  // --virtual-mouse, empty when not given
};

void requireArgs(const Command& command, std::size_t min, std::size_t max);
void requireSettingsFile(const ProgramPaths& paths);

// The device commands.
int sendCommand(const Command& command);
int selectCommand(const Command& command);
int setCommand(const Command& command);
int importCommand(const Command& command);
int resetCommand(const Command& command);
int importMacrosCommand(const Command& command);
int runCommand(const Command& command);
int statusCommand(const Command& command);
// A line naming the keyboard layout keys are pressed and recorded by, and
// where it comes from; nothing without a layout service.
void sayKeyboardLayout(const Command& command, UiLanguage language);
int appsCommand(const Command& command);

}  // namespace tarvik::cli
