// What the window asks of the program's owner: the operations on the
// configuration, each done whole or not at all (the shell carries them out),
// and the state the window shows. The window reads the state under the
// store's lock; it changes the record in memory itself (the DPI and colour
// controls) and leaves every multi-step operation to these calls.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/macro_store.h"
#include "core/operation_result.h"
#include "core/ui_language.h"
#include "device/driver_state.h"
#include "platform/desktop_settings.h"
#include "storage/configuration_store.h"
#include "storage/settings_file.h"

namespace tarvik {

class ProgramOperations {
  public:
    virtual ~ProgramOperations() = default;

    virtual OperationResult sendConfiguration() = 0;
    // Configuration n (1..5) becomes current; with `send`, it is also sent.
    virtual OperationResult selectConfiguration(int n, bool send) = 0;
    virtual OperationResult revertToLastSent() = 0;
    virtual OperationResult factoryReset() = 0;
    virtual OperationResult importConfiguration(const std::filesystem::path& file, bool send) = 0;
    virtual OperationResult exportConfiguration(const std::filesystem::path& file) = 0;
    virtual OperationResult importMacros(const std::filesystem::path& file) = 0;
    // The interface language for this run and the next starts, with that
    // language's macros (kept as they are when it is already the language).
    virtual OperationResult switchLanguage(UiLanguage language) = 0;
    // The same switch with the factory macros of `language` in place of its
    // macro file, which is left as it is (for a file that cannot be taken).
    virtual OperationResult switchLanguageWithFactoryMacros(UiLanguage language) = 0;
    // Why the macro file of `language` cannot be taken (missing, unreadable,
    // too large, not a macro file), in the interface language; nothing when
    // it can.
    virtual std::optional<std::string> unusableMacroFile(UiLanguage language) const = 0;

    // Problems the user has not been told of yet, each returned once: those
    // of the start-up and those found since (changes no longer saved).
    virtual std::vector<std::string> takeNotices() = 0;
    // What the status line says in place of the driver's working text while
    // such a problem holds, in the interface language; empty when none does.
    virtual std::string statusNotice() const = 0;

    virtual ConfigurationStore& store() = 0;
    virtual MacroStore& macros() = 0;
    virtual const DriverState& driverState() const = 0;
    virtual UiLanguage language() const = 0;
    virtual const ProgramPaths& paths() const = 0;
    // The desktop settings the last send step could not apply.
    virtual DesktopLimits desktopLimits() const { return {}; }
};

}  // namespace tarvik
