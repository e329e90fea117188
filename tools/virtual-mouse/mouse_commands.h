// The commands the virtual mouse takes on its standard input, one a line,
// the same whether it stands at a socket or on /dev/uhid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

enum class MouseCommandKind { Input, Unplug, Plug, Quit };

struct MouseCommand {
    MouseCommandKind kind = MouseCommandKind::Quit;
    std::vector<std::uint8_t> report;  // Input: the report, byte 0 its ID
};

inline constexpr std::string_view kMouseCommandList =
    "press B, release, report HH HH ..., unplug, plug, quit";

// Nothing for an empty line, and for a line that is no command, with
// `complaint` then saying why. Press and release reports are padded with
// zeros to `inputLength`; a report command is sent as written.
std::optional<MouseCommand> parseMouseCommand(std::string_view line, std::size_t inputLength,
                                              std::string& complaint);

// Splits standard input into lines; an overlong line is dropped.
class CommandLines {
  public:
    // Takes what was read; returns the complete lines.
    std::vector<std::string> add(std::string_view bytes, std::string& complaint);
    // Reads what `fd` has and returns the lines it completes; nothing at the
    // end of the input or on a read error (an interrupted read gives none).
    std::optional<std::vector<std::string>> readFrom(int fd, std::string& complaint);

  private:
    std::string pending_;
};

}  // namespace tarvik
