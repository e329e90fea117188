#include "mouse_commands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <unistd.h>

#include "core/device_settings.h"
#include "core/mouse_identity.h"
#include "platform/virtual/mouse_protocol.h"

namespace tarvik {

namespace {

constexpr std::size_t kMaxCommandLine = 64 * 1024;

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", position);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        result.push_back(line.substr(start, end - start));
        position = end;
    }
    return result;
}

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> report, std::size_t length) {
    if (report.size() < length) {
        report.resize(length, 0);
    }
    return report;
}

}  // namespace

std::optional<MouseCommand> parseMouseCommand(std::string_view line, std::size_t inputLength,
                                              std::string& complaint) {
    const auto parts = words(line);
    if (parts.empty()) {
        return std::nullopt;
    }
    const std::string_view name = parts[0];
    if (name == "press" && parts.size() == 2) {
        int button = 0;
        const auto [end, error] =
            std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), button);
        if (error != std::errc{} || end != parts[1].data() + parts[1].size() || button < 1 ||
            button > kButtonCount) {
            complaint = "press takes a button from 1 to 8";
            return std::nullopt;
        }
        return MouseCommand{MouseCommandKind::Input,
                            padded({kInputReportId, pressEventCode(button)}, inputLength)};
    }
    if (name == "release" && parts.size() == 1) {
        return MouseCommand{MouseCommandKind::Input, padded({kInputReportId, 0}, inputLength)};
    }
    if (name == "report" && parts.size() >= 2) {
        std::vector<std::uint8_t> report;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            unsigned value = 0;
            const auto [end, error] =
                std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value, 16);
            if (parts[i].size() > 2 || error != std::errc{} ||
                end != parts[i].data() + parts[i].size()) {
                complaint = "report takes bytes as hex digits, as in: report 06 F1";
                return std::nullopt;
            }
            report.push_back(static_cast<std::uint8_t>(value));
        }
        if (report.size() > kMaxMouseFramePayload) {
            complaint =
                "a report holds at most " + std::to_string(kMaxMouseFramePayload) + " bytes";
            return std::nullopt;
        }
        return MouseCommand{MouseCommandKind::Input, std::move(report)};
    }
    if (parts.size() == 1) {
        if (name == "unplug") {
            return MouseCommand{MouseCommandKind::Unplug, {}};
        }
        if (name == "plug") {
            return MouseCommand{MouseCommandKind::Plug, {}};
        }
        if (name == "quit") {
            return MouseCommand{MouseCommandKind::Quit, {}};
        }
    }
    complaint =
        "unknown command: " + std::string(line) + " (" + std::string(kMouseCommandList) + ")";
    return std::nullopt;
}

std::vector<std::string> CommandLines::add(std::string_view bytes, std::string& complaint) {
    pending_.append(bytes);
    std::vector<std::string> lines;
    std::size_t newline;
    while ((newline = pending_.find('\n')) != std::string::npos) {
        lines.push_back(pending_.substr(0, newline));
        pending_.erase(0, newline + 1);
    }
    if (pending_.size() > kMaxCommandLine) {
        complaint = "a command line is too long; it is ignored";
        pending_.clear();
    }
    return lines;
}

std::optional<std::vector<std::string>> CommandLines::readFrom(int fd, std::string& complaint) {
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return std::vector<std::string>{};
    }
    if (count <= 0) {
        return std::nullopt;
    }
    return add({buffer, static_cast<std::size_t>(count)}, complaint);
}

}  // namespace tarvik
