#include "shell/shell_commands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/mouse_identity.h"
#include "core/text.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace {

DesktopLimit desktopLimitOf(std::int32_t value) {
    constexpr auto last = static_cast<std::int32_t>(kLastDesktopLimit);
    return value >= 0 && value <= last ? static_cast<DesktopLimit>(value) : DesktopLimit::NoLimit;
}

ShellResult wrongArguments(std::string_view request) {
    return ShellResult::failed("wrong arguments for " + std::string(request), 2);
}

// A whole decimal number as "%d" writes it, or nothing.
std::optional<int> wholeNumber(const std::string& text) {
    const std::int32_t value = parseWinInt(text);
    if (text.empty() || formatInt(value) != text) {
        return std::nullopt;
    }
    return value;
}

// A word of the status line: blank space and '%' as %XX, so that a program
// name with spaces stays one field.
std::string escapeWord(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || c == '%' || c == '=') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescapeWord(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex(text.substr(i + 1, 2));
            char* end = nullptr;
            const long byte = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

using Words = std::vector<std::string>;
using Handler = ShellResult (*)(AppShell&, const Words&);

ShellResult send(AppShell& shell, const Words& args) {
    return args.empty() ? shell.sendConfiguration() : wrongArguments(shell_request::kSend);
}

ShellResult select(AppShell& shell, const Words& args) {
    const auto n = args.size() == 1 ? wholeNumber(args[0]) : std::nullopt;
    if (!n || *n < 1 || *n > kConfigurationCount) {
        return ShellResult::failed(
            "configuration must be 1 to 5, not " + quotedExcerpt(args.empty() ? "" : args[0]), 2);
    }
    return shell.selectConfiguration(*n, true);
}

ShellResult set(AppShell& shell, const Words& args) {
    if (args.empty()) {
        return ShellResult::failed("set needs KEY=VALUE", 2);
    }
    return shell.setValues(args);
}

ShellResult importConfiguration(AppShell& shell, const Words& args) {
    if (args.size() != 1) {
        return wrongArguments(shell_request::kImport);
    }
    return shell.importConfiguration(pathFromUtf8(args[0]), true);
}

ShellResult reset(AppShell& shell, const Words& args) {
    return args.empty() ? shell.factoryReset() : wrongArguments(shell_request::kReset);
}

ShellResult importMacros(AppShell& shell, const Words& args) {
    if (args.size() != 1) {
        return wrongArguments(shell_request::kImportMacros);
    }
    return shell.importMacros(pathFromUtf8(args[0]));
}

ShellResult showWindow(AppShell& shell, const Words&) {
    if (shell.events() && shell.events()->showWindow()) {
        return {};
    }
    return ShellResult::failed(shell.text(UserText::OwnerHasNoWindow));
}

ShellResult apps(AppShell& shell, const Words& args) {
    if (args.size() == 1 && args[0] == "list") {
        const ApplicationBindings bindings = shell.applicationBindings();
        if (bindings.empty()) {
            return {true, shell.text(UserText::NoApplicationBindings), 0};
        }
        std::string lines;
        for (const ApplicationBinding& binding : bindings.list()) {
            lines += (lines.empty() ? "" : "\n") +
                     shell.text(UserText::ApplicationBindingLine,
                                {binding.program, formatInt(binding.configuration)});
        }
        return {true, lines, 0};
    }
    if (args.size() == 3 && args[0] == "add") {
        const auto n = wholeNumber(args[2]);
        if (!n || *n < 1 || *n > kConfigurationCount) {
            return ShellResult::failed(
                "configuration must be 1 to 5, not " + quotedExcerpt(args[2]), 2);
        }
        return shell.bindApplication(args[1], *n);
    }
    if (args.size() == 2 && args[0] == "remove") {
        return shell.unbindApplication(args[1]);
    }
    return wrongArguments(shell_request::kApps);
}

ShellResult status(AppShell& shell, const Words&) {
    return {true, encodeStatus(shell.status()), 0};
}

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table = {
        {std::string(shell_request::kSend), send},
        {std::string(shell_request::kSelect), select},
        {std::string(shell_request::kSet), set},
        {std::string(shell_request::kImport), importConfiguration},
        {std::string(shell_request::kReset), reset},
        {std::string(shell_request::kImportMacros), importMacros},
        {std::string(shell_request::kShowWindow), showWindow},
        {std::string(shell_request::kStatus), status},
        {std::string(shell_request::kApps), apps},
    };
    return table;
}

}  // namespace

std::string mouseIdentity(std::string_view virtualMouseAddress) {
    if (!virtualMouseAddress.empty()) {
        std::error_code error;
        const std::filesystem::path address =
            std::filesystem::absolute(pathFromUtf8(virtualMouseAddress), error);
        return "virtual:" + (error ? std::string(virtualMouseAddress) : pathToUtf8(address));
    }
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", kMouseVendorId, kMouseProductId);
    return ids;
}

ShellResult carryOutRequest(AppShell& shell, const std::vector<std::string>& words) {
    if (words.empty()) {
        return ShellResult::failed("empty request", 2);
    }
    const auto handler = handlers().find(words[0]);
    if (handler == handlers().end()) {
        return ShellResult::failed("unknown request " + quotedExcerpt(words[0]), 2);
    }
    return handler->second(shell, Words(words.begin() + 1, words.end()));
}

std::optional<std::string> encodeRequest(const std::vector<std::string>& words) {
    std::string message;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].find('\n') != std::string::npos) {
            return std::nullopt;
        }
        message += (i ? "\n" : "") + words[i];
    }
    return message;
}

std::vector<std::string> decodeRequest(std::string_view message) {
    std::vector<std::string> words;
    if (message.empty()) {
        return words;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = message.find('\n', start);
        words.emplace_back(message.substr(start, end - start));
        if (end == std::string_view::npos) {
            return words;
        }
        start = end + 1;
    }
}

std::string encodeReply(const ShellResult& result) {
    return formatInt(result.ok ? 0 : (result.status == 0 ? 1 : result.status)) + "\n" +
           result.message;
}

ShellResult decodeReply(std::string_view message) {
    const std::size_t end = message.find('\n');
    const std::string_view first = message.substr(0, end);
    const std::string text(end == std::string_view::npos ? "" : message.substr(end + 1));
    const std::int32_t status = parseWinInt(first);
    if (first.empty() || formatInt(status) != first) {
        return ShellResult::failed("the running driver sent a reply that makes no sense");
    }
    return {status == 0, text, status};
}

std::string encodeStatus(const DriverStatus& s) {
    std::ostringstream out;
    out << "connected=" << s.connected << " working=" << s.working
        << " button=" << s.activationButton << " config=" << s.curConfig
        << " pointer=" << static_cast<int>(s.desktop.pointerSpeed)
        << " wheel=" << static_cast<int>(s.desktop.wheelScrollLines) << " user=" << s.userConfig
        << " focus=" << escapeWord(s.focusKind);
    if (s.application) {
        out << " app=" << s.application->configuration
            << " program=" << escapeWord(s.application->program);
    }
    return out.str();
}

std::optional<DriverStatus> decodeStatus(std::string_view text) {
    DriverStatus s;
    std::istringstream in{std::string(text)};
    int found = 0;
    for (std::string field; in >> field;) {
        const std::size_t equals = field.find('=');
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = field.substr(0, equals);
        const std::int32_t value = parseWinInt(field.substr(equals + 1));
        if (key == "connected") {
            s.connected = value != 0;
        } else if (key == "working") {
            s.working = value != 0;
        } else if (key == "button") {
            s.activationButton = value;
        } else if (key == "config") {
            s.curConfig = value;
        } else {
            // The desktop's limits; a driver of an older build leaves them out.
            if (key == "pointer") {
                s.desktop.pointerSpeed = desktopLimitOf(value);
            } else if (key == "wheel") {
                s.desktop.wheelScrollLines = desktopLimitOf(value);
            } else if (key == "user") {
                s.userConfig = value;
            } else if (key == "focus") {
                s.focusKind = unescapeWord(field.substr(equals + 1));
            } else if (key == "app") {
                s.application = s.application.value_or(ApplicationConfiguration{});
                s.application->configuration = value;
            } else if (key == "program") {
                s.application = s.application.value_or(ApplicationConfiguration{});
                s.application->program = unescapeWord(field.substr(equals + 1));
            }
            continue;
        }
        ++found;
    }
    return found == 4 ? std::optional(s) : std::nullopt;
}

}  // namespace tarvik
