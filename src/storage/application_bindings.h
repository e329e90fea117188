// The application bindings: which configuration is in force while a program
// has the focus. They live in applications.ini beside the user's config.ini,
// never in it, so that the settings file keeps its format:
//
//   [Applications]
//   Program1=game.exe
//   Configuration1=3
//   Program2=Firefox
//   Configuration2=2
//
// Numbered entries rather than "name=N" keys, because profile-file keys match
// without regard to case and cannot hold '=' or a leading '['.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/profile_file.h"

namespace tarvik {

// Executable names of Windows ignore case; Linux's do not.
#ifdef _WIN32
inline constexpr bool kProgramNamesIgnoreCase = true;
#else
inline constexpr bool kProgramNamesIgnoreCase = false;
#endif

// Whether two names name the same program: executable names by the
// platform's rule; window classes and app ids always without regard to case
// (X11 classes are capitalised, "Firefox" for "firefox").
bool sameProgramName(std::string_view a, std::string_view b, bool ignoreCase);

struct ApplicationBinding {
    std::string program;  // executable file name, or window class / app id
    int configuration = 1;
    bool operator==(const ApplicationBinding&) const = default;
};

// A program name as the user gave it, made a binding's name: blank space
// around it goes, a folder before it too ("C:\Games\game.exe" -> "game.exe").
// Nothing for an empty name or one holding a line break or a NUL.
std::optional<std::string> programNameOf(std::string_view text);

class ApplicationBindings {
  public:
    const std::vector<ApplicationBinding>& list() const { return bindings_; }
    bool empty() const { return bindings_.empty(); }

    // The binding of a program, by the executable's name or by its window
    // class; the executable's name wins when both have one.
    const ApplicationBinding* find(std::string_view executable, std::string_view windowClass) const;
    // Binds `program` (a name from programNameOf) to configuration 1..5,
    // replacing a binding of the same name; false for another number.
    bool add(const std::string& program, int configuration);
    // False when no binding has that name.
    bool remove(std::string_view program);

    // A missing file holds no bindings; entries with a configuration outside
    // 1..5 or an unusable name are skipped. Unreadable and TooLarge leave the
    // bindings empty.
    FileState load(const std::filesystem::path& file);
    // The whole file replaced at once.
    bool save(const std::filesystem::path& file) const;

  private:
    const ApplicationBinding* byName(std::string_view program) const;

    std::vector<ApplicationBinding> bindings_;
};

}  // namespace tarvik
