#include "platform/autostart.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/application_id.h"
#include "core/user_texts.h"

namespace tarvik {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// One argument of an Exec line, quoted by the Desktop Entry rules: inside
// the quotes ", `, $ and \ take a backslash, and the value's own escaping
// doubles that backslash; a % is doubled as it would start a field code.
std::string execArgument(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            out += "\\\\";
            out += c;
        } else if (c == '\\') {
            out += "\\\\\\\\";
        } else if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::filesystem::path autostartEntryFile(const char* xdgConfigHome, const char* home) {
    std::filesystem::path config;
    if (xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) {
        config = xdgConfigHome;
    } else if (home && *home) {
        config = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return config / "autostart" / (std::string(kApplicationId) + ".desktop");
}

std::string autostartDesktopEntry(const std::filesystem::path& program) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << userText(UserText::WindowTitle, UiLanguage::English) << "\n"
         << "Exec=" << execArgument(program.string()) << ' ' << kHiddenOption << "\n"
         << "Icon=" << kApplicationId << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

bool desktopEntryStarts(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        const std::string clean = trimmed(line);
        if (clean.starts_with('[')) {
            inEntry = clean == "[Desktop Entry]";
            continue;
        }
        const auto equals = clean.find('=');
        if (!inEntry || equals == std::string::npos) {
            continue;
        }
        const std::string key = trimmed(std::string_view(clean).substr(0, equals));
        const std::string value = trimmed(std::string_view(clean).substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return false;
        }
    }
    return true;
}

bool DesktopEntryAutostart::enabled() const {
    std::ifstream file(entryFile_, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return desktopEntryStarts(text.str());
}

std::optional<std::string> DesktopEntryAutostart::setEnabled(bool enabled) {
    std::error_code error;
    if (entryFile_.empty()) {
        return std::string("no folder for the autostart entry (neither XDG_CONFIG_HOME nor HOME)");
    }
    if (!enabled) {
        std::filesystem::remove(entryFile_, error);
        return error ? std::optional(entryFile_.string() + ": " + error.message()) : std::nullopt;
    }
    // A line break would end the Exec line inside the path.
    if (program_.string().find_first_of("\r\n") != std::string::npos) {
        return program_.string() + ": a line break in the path cannot be started at login";
    }
    std::filesystem::create_directories(entryFile_.parent_path(), error);
    // Written beside it, then renamed over it: the desktop never reads half an entry.
    std::filesystem::path temporary = entryFile_;
    temporary += ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << autostartDesktopEntry(program_);
        if (!file.flush()) {
            std::filesystem::remove(temporary, error);
            return entryFile_.parent_path().string() + ": cannot write the autostart entry";
        }
    }
    std::filesystem::rename(temporary, entryFile_, error);
    if (error) {
        std::filesystem::remove(temporary);
        return entryFile_.string() + ": " + error.message();
    }
    return std::nullopt;
}

std::wstring runValueData(const std::filesystem::path& program) {
    std::wstring data = L"\"" + program.wstring() + L"\" ";
    for (const char c : kHiddenOption) {
        data += static_cast<wchar_t>(c);
    }
    return data;
}

bool startupApproved(std::optional<std::span<const std::uint8_t>> value) {
    return !value || value->empty() || ((*value)[0] & 1) == 0;
}

}  // namespace tarvik
