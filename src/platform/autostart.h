// Starting the window program hidden when the user logs in: an entry the
// desktop reads at login (Linux: an XDG autostart .desktop file; Windows: a
// value of the user's Run key), and the desktop's own switch that may veto it
// (Linux: Hidden=true or X-GNOME-Autostart-enabled=false in the entry;
// Windows: the value under Explorer's StartupApproved\Run that the Task
// Manager and the Settings app write).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// The option the entry starts the program with.
inline constexpr std::string_view kHiddenOption = "--hidden";

class Autostart {
  public:
    virtual ~Autostart() = default;
    // Whether the program starts at login: its entry is there and not vetoed.
    virtual bool enabled() const = 0;
    // Writes the entry (lifting a veto: the user asked for it) or removes it.
    // Nothing, or what went wrong.
    virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

// The autostart entry at `entryFile` starting `program`: the .desktop file of
// every Linux desktop.
class DesktopEntryAutostart final : public Autostart {
  public:
    DesktopEntryAutostart(std::filesystem::path entryFile, std::filesystem::path program)
        : entryFile_(std::move(entryFile)), program_(std::move(program)) {}
    bool enabled() const override;
    std::optional<std::string> setEnabled(bool enabled) override;

  private:
    std::filesystem::path entryFile_;
    std::filesystem::path program_;
};

// $XDG_CONFIG_HOME/autostart/<application id>.desktop; XDG_CONFIG_HOME
// unset, empty or relative means ~/.config. Empty without either.
std::filesystem::path autostartEntryFile(const char* xdgConfigHome, const char* home);

// The entry's text, starting `program` with kHiddenOption.
std::string autostartDesktopEntry(const std::filesystem::path& program);
// Whether an entry's text lets it start: not Hidden=true, nor
// X-GNOME-Autostart-enabled=false, in its [Desktop Entry] group.
bool desktopEntryStarts(std::string_view text);

// The data of the Run value: the program's full path in quotes, then the option.
std::wstring runValueData(const std::filesystem::path& program);
// Whether Explorer's StartupApproved value lets the Run value start: a
// missing or empty value does; the first byte's lowest bit set (03, 07) is
// the user's "disabled".
bool startupApproved(std::optional<std::span<const std::uint8_t>> value);

// This platform's entry for `program` (the window program's own path).
std::unique_ptr<Autostart> makeSystemAutostart(const std::filesystem::path& program);
#ifdef _WIN32
// The Run value under the user's keys `runKey` and `approvedKey` (HKCU).
std::unique_ptr<Autostart> makeRunValueAutostart(const std::wstring& runKey,
                                                 const std::wstring& approvedKey,
                                                 const std::filesystem::path& program);
#endif

}  // namespace tarvik
