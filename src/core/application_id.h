// The one place that names the program to the desktop: the reverse-DNS
// application id of the .desktop file, the AppStream metainfo, the icons and
// the autostart entry, and the names of the folders that hold the user's files.
// CMake reads these lines too (packaging/), so edit them here only.
#pragma once

#include <string_view>

namespace tarvik {

inline constexpr std::string_view kApplicationId = "io.github.tarvik_mouse.TarvikMouse";

// $XDG_CONFIG_HOME/<this> on Linux; the share/<this> data folder under the prefix.
inline constexpr std::string_view kUnixFolderName = "tarvik-mouse";
// %APPDATA%\<this> on Windows.
inline constexpr std::string_view kWindowsFolderName = "TARVIK Mouse";

// An empty file of this name beside the executable says "installed" even when
// a writable config.ini lies there too (a per-user install on Windows).
inline constexpr std::string_view kInstalledMarkerName = "tarvik-mouse.installed";

}  // namespace tarvik
