// The program's operations without a mouse or an owner: the state the window
// shows is real (a configuration store on the settings file of `folder`, the
// macros, the driver's state, the interface language) and can be set freely;
// the operations only record what they were asked. The window's tests and the
// skin builder's preview use it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/program_operations.h"

namespace tarvik {

class RecordingProgram : public ProgramOperations {
  public:
    explicit RecordingProgram(const std::filesystem::path& folder);

    OperationResult sendConfiguration() override;
    OperationResult selectConfiguration(int n, bool send) override;
    OperationResult revertToLastSent() override;
    OperationResult factoryReset() override;
    OperationResult importConfiguration(const std::filesystem::path& file, bool send) override;
    OperationResult exportConfiguration(const std::filesystem::path& file) override;
    OperationResult importMacros(const std::filesystem::path& file) override;
    // Records "language chinese" or "language english" and takes the language.
    OperationResult switchLanguage(UiLanguage language) override;
    // Records "language chinese factory" (or english) and takes the language.
    OperationResult switchLanguageWithFactoryMacros(UiLanguage language) override;
    std::optional<std::string> unusableMacroFile(UiLanguage language) const override;
    std::vector<std::string> takeNotices() override { return std::exchange(notices, {}); }
    std::string statusNotice() const override { return statusText; }
    ConfigurationStore& store() override { return store_; }
    MacroStore& macros() override { return macros_; }
    const DriverState& driverState() const override { return driver; }
    UiLanguage language() const override { return languageShown; }
    const ProgramPaths& paths() const override { return paths_; }
    DesktopLimits desktopLimits() const override { return limits; }

    // "send", "select 2", "select 2 send", "revert", "reset", "import a.ini",
    // "export a.ini", "macros a.dat": what was asked, in order.
    std::vector<std::string> operations;
    OperationResult nextResult;  // what the next operation returns
    DriverState driver;
    UiLanguage languageShown = UiLanguage::English;
    // What unusableMacroFile says of the English and the Chinese file.
    std::optional<std::string> macroFileProblems[2];
    std::vector<std::string> notices;  // what takeNotices returns, once
    std::string statusText;            // what statusNotice returns
    DesktopLimits limits;

  private:
    OperationResult record(std::string operation);

    ProgramPaths paths_;
    ConfigurationStore store_;
    MacroStore macros_;
};

}  // namespace tarvik
