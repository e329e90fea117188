#include "app/cli/tarvikctl.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <string_view>

#include "app/cli/cli_command.h"
#include "app/doctor/doctor.h"
#include "core/button_function.h"
#include "core/feature_reports.h"
#include "core/macro_store.h"
#include "core/text.h"
#include "core/user_texts.h"
#include "storage/configuration_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: tarvikctl [--folder DIR] [--virtual-mouse ADDRESS] COMMAND\n"
    "\n"
    "  show [--json] [N]     configuration N (default: the current one), as a person\n"
    "                        reads it, or as one line of JSON\n"
    "  status                whether a driver runs for the mouse, whether it waits\n"
    "                        for activation or works, and the current configuration\n"
    "  export FILE           the current configuration into FILE's section Config7\n"
    "  macros list           the macros of the interface language\n"
    "  macros export FILE    write the macros into FILE\n"
    "  macros import FILE    load FILE and save it as the macros of the language\n"
    "  paths                 the layout of the files and the folders that hold them\n"
    "  apps list             the programs bound to a configuration\n"
    "  apps add PROGRAM N    while PROGRAM (its executable's file name, or its X11\n"
    "                        window class) is in front, configuration N is in force\n"
    "  apps remove PROGRAM   PROGRAM no longer has a configuration of its own\n"
    "\n"
    "With the mouse:\n"
    "  send                  write the current configuration into the mouse\n"
    "  select N              configuration N (1 to 5) becomes current and is sent\n"
    "  set KEY=VALUE ...     change the current configuration (keys as in config.ini:\n"
    "                        K1..K8, DPI_LEVEL, WHEEL_STATUS, MACRO_MODE2, DPI_SET1..4,\n"
    "                        DPI_SET_EN1..4, LED_STATUS, DPI_SPEED, WHEEL_SPEED,\n"
    "                        FIRE_TIME), then send it\n"
    "  import FILE           the configuration exported into FILE, then send it\n"
    "  reset                 factory configurations and macros, then send\n"
    "  run                   the driver without a window: carry out host functions\n"
    "                        and macros until interrupted\n"
    "  doctor                what the program needs on this machine (the mouse and\n"
    "                        its permissions, the udev rule, pressing keys, recording\n"
    "                        them, the tray, the desktop settings), with the fix of\n"
    "                        each problem; exit status 0 only when all is well\n"
    "\n"
    "While a driver runs for the mouse (tarvik-mouse or tarvikctl run), send, select,\n"
    "set, import, reset, macros import and apps add/remove are carried out by that driver.\n"
    "\n"
    "DIR is the program folder (config.ini, Macro_EN.dat, Macro_CN.dat, skins/).\n"
    "Without it: the folder of tarvikctl itself when a config.ini there is\n"
    "writable (a portable copy), else the installed layout: the shipped files in\n"
    "the data folder, the user's in the user folder (see tarvikctl paths).\n"
    "ADDRESS is the socket of a running tarvik-virtual-mouse, used instead of the\n"
    "mouse.\n";

using cli::Command;
using cli::CommandError;
using cli::requireArgs;
using cli::requireSettingsFile;

// The skin's names of the button functions in `language`; empty names when
// the skin cannot be read (the codes are shown instead).
FunctionNameTable functionNames(const ProgramPaths& paths, UiLanguage language) {
    struct Quiet final : SkinMessageSink {
        void showSkinMessage(std::string_view) override {}
    } quiet;
    SkinLayouts layouts;
    if (LoadMainLayout(paths.skinsFolder(), language, layouts, quiet) != LayoutLoad::Loaded) {
        return {};
    }
    return layouts.functionNameTable;
}

// The configuration as a person reads it, in the interface language.
std::string describeConfiguration(int n, const DeviceSettings& s, const FunctionNameTable& names,
                                  const MacroStore& macros, UiLanguage language) {
    const auto text = [&](UserText id, std::initializer_list<std::string_view> args = {}) {
        return userText(id, language, args);
    };
    const auto functionName = [&](std::int32_t code) -> std::string {
        if (const auto macro = macroIndexOf(code); macro && *macro < macros.count()) {
            return macros.macros()[static_cast<std::size_t>(*macro)].nameUtf8();
        }
        if (code >= 1 && code <= static_cast<std::int32_t>(names.size()) &&
            !names[static_cast<std::size_t>(code - 1)].empty()) {
            return names[static_cast<std::size_t>(code - 1)];
        }
        return code == 0 ? text(UserText::NoFunction) : "#" + std::to_string(code);
    };
    static constexpr std::array<UserText, kMaxLedMode + 1> kLedModes = {
        UserText::LedCycleSlow, UserText::LedCycleFast, UserText::LedSteady, UserText::LedOff};

    std::ostringstream out;
    out << text(UserText::ShowConfiguration, {std::to_string(n)}) << '\n';
    for (int b = 1; b <= kButtonCount; ++b) {
        out << text(UserText::ShowButton,
                    {std::to_string(b), functionName(s.buttonFunction[b - 1])})
            << '\n';
    }
    for (int level = 0; level < kDpiLevelCount; ++level) {
        out << text(UserText::ShowDpiLevel,
                    {std::to_string(level + 1), std::to_string(dpiNumber(s.dpiValue[level])),
                     text(s.dpiEnabled[level] ? UserText::ShowEnabled : UserText::ShowDisabled),
                     level == s.dpiLevel ? text(UserText::ShowCurrentLevel) : ""})
            << '\n';
    }
    out << text(UserText::ShowLedMode, {text(kLedModes[std::min(s.ledMode, kMaxLedMode)])}) << '\n'
        << text(UserText::ShowWheel,
                {text(s.wheelStatus ? UserText::ShowWheelReversed : UserText::ShowWheelNormal)})
        << '\n'
        << text(UserText::ShowPointerSpeed, {std::to_string(s.pointerSpeed + 1)}) << '\n'
        << text(UserText::ShowWheelLines, {std::to_string(wheelScrollLines(s.wheelSpeed))}) << '\n'
        << text(UserText::ShowFireTime, {std::to_string(s.fireTime)}) << '\n'
        << text(UserText::ShowMacroMode,
                {text(s.macroMode ? UserText::ShowMacroModeHeld : UserText::ShowMacroModeCount)})
        << '\n';
    return out.str();
}

int show(const Command& command) {
    std::vector<std::string> args = command.args;
    const auto json = std::find(args.begin(), args.end(), "--json");
    const bool asJson = json != args.end();
    if (asJson) {
        args.erase(json);
    }
    if (args.size() > 1) {
        throw CommandError{"wrong number of arguments\n" + std::string(kUsage), 2};
    }
    requireSettingsFile(command.paths);
    ConfigurationStore store(command.paths.settingsFile());
    if (const FileState settings = store.load();
        settings != FileState::Missing && settings != FileState::Loaded) {
        throw CommandError{unreadFileText(settings, store.settingsFile(), store.language())};
    }
    int n = store.curConfig();
    if (!args.empty()) {
        n = parseWinInt(args[0]);
        if (n < 1 || n > kConfigurationCount || formatInt(n) != args[0]) {
            throw CommandError{"configuration must be 1 to 5, not " + quotedExcerpt(args[0]), 2};
        }
        store.select(n);
    }
    if (asJson) {
        command.out << configurationJson(n, store.state().settings) << '\n';
        return 0;
    }
    const UiLanguage language = store.language();
    MacroStore macros;
    loadMacroFile(macros, command.paths.macroFile(language));
    command.out << describeConfiguration(n, store.state().settings,
                                         functionNames(command.paths, language), macros, language);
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

void loadMacrosOrFail(MacroStore& store, const fs::path& file, UiLanguage language) {
    if (const MacroFileStatus status = loadMacroFile(store, file);
        status != MacroFileStatus::Loaded) {
        throw CommandError{macroFileText(status, file, language)};
    }
}

int listMacros(const Command& command) {
    requireArgs(command, 0, 0);
    MacroStore store;
    const UiLanguage language = interfaceLanguage(command.paths);
    loadMacrosOrFail(store, command.paths.macroFile(language), language);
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
    const UiLanguage language = interfaceLanguage(command.paths);
    loadMacrosOrFail(store, command.paths.macroFile(language), language);
    if (!saveMacroFile(store, pathFromUtf8(command.args[0]))) {
        throw CommandError{"cannot write " + command.args[0]};
    }
    return 0;
}

int macros(const Command& command) {
    using Sub = int (*)(const Command&);
    static const std::map<std::string, Sub, std::less<>> table = {
        {"list", listMacros}, {"export", exportMacros}, {"import", cli::importMacrosCommand}};
    if (command.args.empty() || !table.contains(command.args[0])) {
        throw CommandError{"macros needs list, export FILE or import FILE\n" + std::string(kUsage),
                           2};
    }
    Command sub = command;
    sub.args.erase(sub.args.begin());
    return table.at(command.args[0])(sub);
}

// Which layout was chosen and where its folders are. It only looks: an
// installed layout's user folder is not made by asking.
int paths(const Command& command) {
    requireArgs(command, 0, 0);
    command.out << "layout: " << layoutName(command.layout) << '\n'
                << "data folder: " << pathToUtf8(command.paths.dataFolder) << '\n'
                << "user folder: " << pathToUtf8(command.paths.userFolder) << '\n';
    return 0;
}

int doctor(const Command& command) {
    requireArgs(command, 0, 0);
    if (!command.devices.machineFacts) {
        throw CommandError{"this program cannot look at the machine"};
    }
    DesktopLimits limits;
    if (command.devices.desktopSettings) {
        // Reading the settings is what finds whether they can be applied.
        if (const auto desktop = command.devices.desktopSettings()) {
            desktop->pointerSpeed();
            desktop->wheelScrollLines();
            limits = {desktop->pointerSpeedLimit(), desktop->wheelScrollLinesLimit()};
        }
    }
    // The interface language of the settings file; its default without one.
    ConfigurationStore store(command.paths.settingsFile());
    store.load();
    const UiLanguage language = store.language();
    const std::vector<Finding> findings =
        examineMachine(command.devices.machineFacts(), limits, language);
    command.out << describeFindings(findings, language);
    cli::sayKeyboardLayout(command, language);
    return doctorExitStatus(findings);
}

using Handler = std::function<int(const Command&)>;

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table = {
        {"show", show},
        {"export", exportConfiguration},
        {"macros", macros},
        {"send", cli::sendCommand},
        {"select", cli::selectCommand},
        {"set", cli::setCommand},
        {"import", cli::importCommand},
        {"reset", cli::resetCommand},
        {"run", cli::runCommand},
        {"status", cli::statusCommand},
        {"apps", cli::appsCommand},
        {"paths", paths},
        {"doctor", doctor},
    };
    return table;
}

}  // namespace

namespace cli {

void requireArgs(const Command& command, std::size_t min, std::size_t max) {
    if (command.args.size() < min || command.args.size() > max) {
        throw CommandError{"wrong number of arguments\n" + std::string(kUsage), 2};
    }
}

void requireSettingsFile(const ProgramPaths& paths) {
    const fs::path& file = paths.settingsFile();
    // In the words of "no settings file": without the file, no language is known.
    const UiLanguage language = UiLanguage::English;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        throw CommandError{"no settings file " + pathToUtf8(file) +
                           " (use --folder to name the program folder)"};
    }
    if (error) {
        throw CommandError{
            userText(UserText::DeviceUnreadable, language, {pathToUtf8(file), error.message()})};
    }
    if (status.type() != fs::file_type::regular) {
        throw CommandError{userText(UserText::NotAFile, language, {pathToUtf8(file)})};
    }
}

}  // namespace cli

bool StopSignal::request() {
    // The wake runs under the lock, so that setWake(nullptr) waits for it and
    // whatever it wakes may go away afterwards.
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (wake_) {
        wake_();
    }
    return static_cast<bool>(wake_);
}

bool StopSignal::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

void StopSignal::setWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    if (requested_ && wake_) {
        wake_();
    }
}

int runTarvikctl(const std::vector<std::string>& args, const FileLayoutInputs& files,
                 std::ostream& out, std::ostream& err, const DeviceServices& devices) {
    std::size_t i = 0;
    fs::path folder;
    std::string virtualMouse;
    while (i < args.size() && (args[i] == "--folder" || args[i] == "--virtual-mouse")) {
        if (i + 1 >= args.size()) {
            err << "tarvikctl: " << args[i]
                << (args[i] == "--folder" ? " needs a folder\n" : " needs an address\n");
            return 2;
        }
        if (args[i] == "--folder") {
            folder = pathFromUtf8(args[i + 1]);
        } else {
            virtualMouse = args[i + 1];
        }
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
    const FileLocations locations = resolveFileLayout(folder, files);
    if (handler->first != "paths") {
        const OperationResult prepared = prepareUserFolder(
            locations, interfaceLanguage(ProgramPaths{locations.paths.dataFolder}));
        if (!prepared) {
            err << "tarvikctl: " << prepared.message << '\n';
            return 1;
        }
    }
    try {
        const Command command{
            locations.paths,
            locations.layout,
            std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()),
            out,
            err,
            devices,
            virtualMouse};
        return handler->second(command);
    } catch (const CommandError& error) {
        if (!error.message.empty()) {
            err << "tarvikctl: " << error.message << '\n';
        }
        return error.status;
    } catch (const std::exception& error) {
        // A fault of this program, said plainly rather than ending in an abort.
        err << "tarvikctl: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace tarvik
