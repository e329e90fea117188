// The requests the owner of a mouse carries out for other processes: the
// changes of `tarvikctl` (send, select, set, import, reset, macro import), a
// second start's "show the window", and the status. The same table runs them
// in the running owner, through the control channel, and in `tarvikctl`'s
// own process when no owner runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_shell.h"

namespace tarvik {

namespace shell_request {
inline constexpr std::string_view kSend = "send";
inline constexpr std::string_view kSelect = "select";  // N
inline constexpr std::string_view kSet = "set";        // KEY=VALUE ...
inline constexpr std::string_view kImport = "import";  // absolute FILE
inline constexpr std::string_view kReset = "reset";
inline constexpr std::string_view kImportMacros = "macros-import";  // absolute FILE
inline constexpr std::string_view kShowWindow = "show-window";
inline constexpr std::string_view kStatus = "status";
// list | add PROGRAM N | remove PROGRAM: the configurations bound to programs
inline constexpr std::string_view kApps = "apps";
}  // namespace shell_request

// The identity of the mouse whose owner a program is or asks for: a virtual
// mouse by its absolute address, else the mouse by its vendor and product IDs.
// Every front end names the owner's lock from it (ownerNameFor), so the window
// and tarvikctl meet on the same lock.
std::string mouseIdentity(std::string_view virtualMouseAddress);

// Carries out one request: its words, the first naming it. Unknown requests
// and wrong arguments are refused (status 2) with nothing changed.
ShellResult carryOutRequest(AppShell& shell, const std::vector<std::string>& words);

// A request and its reply on the wire: the words, one to a line (a word may
// not hold a line break); the reply's status on its first line, its message
// after it.
std::optional<std::string> encodeRequest(const std::vector<std::string>& words);
std::vector<std::string> decodeRequest(std::string_view message);
std::string encodeReply(const ShellResult& result);
ShellResult decodeReply(std::string_view message);

// The status of a running owner, as the reply to kStatus carries it.
std::string encodeStatus(const DriverStatus& status);
std::optional<DriverStatus> decodeStatus(std::string_view text);

}  // namespace tarvik
