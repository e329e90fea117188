#include "app/cli/tarvikctl.h"

#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string_view>

#include "core/macro_store.h"
#include "core/text.h"
#include "storage/configuration_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"

namespace tarvik {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: tarvikctl [--folder DIR] COMMAND\n"
    "\n"
    "  show [N]              configuration N (default: the current one) as JSON\n"
    "  export FILE           the current configuration into FILE's section Config7\n"
    "  macros list           the macros of the interface language\n"
    "  macros export FILE    write the macros into FILE\n"
    "  macros import FILE    load FILE and save it as the macros of the language\n"
    "\n"
    "DIR is the program folder (config.ini, Macro_EN.dat, Macro_CN.dat, skins/);\n"
    "by default the folder of tarvikctl itself.\n";

// A failure the user can act on: printed, then the exit status.
struct CommandError {
    std::string message;
    int status = 1;
};

struct Command {
    ProgramPaths paths;
    std::vector<std::string> args;  // after the command word
    std::ostream& out;
};

template <typename Array>
void appendArray(std::ostringstream& json, const Array& values) {
    json << '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        json << (i ? "," : "") << static_cast<std::int64_t>(values[i]);
    }
    json << ']';
}

void requireArgs(const Command& command, std::size_t min, std::size_t max) {
    if (command.args.size() < min || command.args.size() > max) {
        throw CommandError{"wrong number of arguments\n" + std::string(kUsage), 2};
    }
}

void requireSettingsFile(const ProgramPaths& paths) {
    if (!fs::is_regular_file(paths.settingsFile())) {
        throw CommandError{"no settings file " + pathToUtf8(paths.settingsFile()) +
                           " (use --folder to name the program folder)"};
    }
}

int show(const Command& command) {
    requireArgs(command, 0, 1);
    requireSettingsFile(command.paths);
    ConfigurationStore store(command.paths.settingsFile());
    store.load();
    int n = store.curConfig();
    if (!command.args.empty()) {
        n = parseWinInt(command.args[0]);
        if (n < 1 || n > kConfigurationCount || formatInt(n) != command.args[0]) {
            throw CommandError{"configuration must be 1 to 5, not \"" + command.args[0] + "\"", 2};
        }
        store.select(n);
    }
    command.out << configurationJson(n, store.state().settings) << '\n';
    return 0;
}

int exportConfiguration(const Command& command) {
    requireArgs(command, 1, 1);
    requireSettingsFile(command.paths);
    ConfigurationStore store(command.paths.settingsFile());
    store.load();
    const fs::path file = pathFromUtf8(command.args[0]);
    if (!store.exportTo(file)) {
        throw CommandError{"cannot write " + command.args[0]};
    }
    return 0;
}

UiLanguage interfaceLanguage(const ProgramPaths& paths) {
    return languageOf(readStoredLanguageValue(loadIniFileOrEmpty(paths.settingsFile())));
}

void loadMacrosOrFail(MacroStore& store, const fs::path& file) {
    if (loadMacroFile(store, file) != MacroFileStatus::Loaded) {
        throw CommandError{"no macro file " + pathToUtf8(file)};
    }
}

int listMacros(const Command& command) {
    requireArgs(command, 0, 0);
    MacroStore store;
    loadMacrosOrFail(store, command.paths.macroFile(interfaceLanguage(command.paths)));
    const auto macros = store.macros();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const MacroRecord& macro = macros[i];
        command.out << i << '\t' << macro.nameUtf8() << '\t' << int{macro.eventCount} << '\t';
        if (macro.repeatEnabled != 0) {
            command.out << macro.repeatCount;
        } else {
            command.out << "off";
        }
        command.out << '\n';
    }
    return 0;
}

int exportMacros(const Command& command) {
    requireArgs(command, 1, 1);
    MacroStore store;
    loadMacrosOrFail(store, command.paths.macroFile(interfaceLanguage(command.paths)));
    if (!saveMacroFile(store, pathFromUtf8(command.args[0]))) {
        throw CommandError{"cannot write " + command.args[0]};
    }
    return 0;
}

int importMacros(const Command& command) {
    requireArgs(command, 1, 1);
    MacroStore store;
    loadMacrosOrFail(store, pathFromUtf8(command.args[0]));
    const fs::path target = command.paths.macroFile(interfaceLanguage(command.paths));
    if (!saveMacroFile(store, target)) {
        throw CommandError{"cannot write " + pathToUtf8(target)};
    }
    return 0;
}

int macros(const Command& command) {
    using Sub = int (*)(const Command&);
    static const std::map<std::string, Sub, std::less<>> table = {
        {"list", listMacros}, {"export", exportMacros}, {"import", importMacros}};
    if (command.args.empty() || !table.contains(command.args[0])) {
        throw CommandError{"macros needs list, export FILE or import FILE\n" + std::string(kUsage),
                           2};
    }
    const Command sub{command.paths,
                      std::vector<std::string>(command.args.begin() + 1, command.args.end()),
                      command.out};
    return table.at(command.args[0])(sub);
}

using Handler = std::function<int(const Command&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table = {
        {"show", show},
        {"export", exportConfiguration},
        {"macros", macros},
    };
    return table;
}

}  // namespace

std::string configurationJson(int n, const DeviceSettings& s) {
    std::ostringstream json;
    json << "{\"config\":" << n << ",\"buttonFunction\":";
    appendArray(json, s.buttonFunction);
    json << ",\"wheelStatus\":" << s.wheelStatus << ",\"macroMode\":" << s.macroMode
         << ",\"dpiLevel\":" << s.dpiLevel << ",\"dpiValue\":";
    appendArray(json, s.dpiValue);
    json << ",\"dpiEnabled\":";
    appendArray(json, s.dpiEnabled);
    json << ",\"ledMode\":" << int{s.ledMode} << ",\"pointerSpeed\":" << int{s.pointerSpeed}
         << ",\"wheelSpeed\":" << int{s.wheelSpeed} << ",\"fireTime\":" << s.fireTime << '}';
    return json.str();
}

int runTarvikctl(const std::vector<std::string>& args, const fs::path& defaultFolder,
                 std::ostream& out, std::ostream& err) {
    std::size_t i = 0;
    fs::path folder = defaultFolder;
    if (i < args.size() && args[i] == "--folder") {
        if (i + 1 >= args.size()) {
            err << "tarvikctl: --folder needs a folder\n";
            return 2;
        }
        folder = pathFromUtf8(args[i + 1]);
        i += 2;
    }
    if (i >= args.size() || args[i] == "--help" || args[i] == "help") {
        (i >= args.size() ? err : out) << kUsage;
        return i >= args.size() ? 2 : 0;
    }
    const auto handler = handlers().find(args[i]);
    if (handler == handlers().end()) {
        err << "tarvikctl: unknown command \"" << args[i] << "\"\n" << kUsage;
        return 2;
    }
    try {
        const Command command{ProgramPaths{folder},
                              std::vector<std::string>(args.begin() + i + 1, args.end()), out};
        return handler->second(command);
    } catch (const CommandError& error) {
        err << "tarvikctl: " << error.message << '\n';
        return error.status;
    }
}

}  // namespace tarvik
