#include "ui/virtual/recording_program.h"

#include <utility>

namespace tarvik {

RecordingProgram::RecordingProgram(const std::filesystem::path& folder)
    : paths_{folder}, store_(paths_.settingsFile()) {}

OperationResult RecordingProgram::sendConfiguration() {
    return record("send");
}

OperationResult RecordingProgram::selectConfiguration(int n, bool send) {
    return record("select " + std::to_string(n) + (send ? " send" : ""));
}

OperationResult RecordingProgram::revertToLastSent() {
    return record("revert");
}

OperationResult RecordingProgram::factoryReset() {
    return record("reset");
}

OperationResult RecordingProgram::importConfiguration(const std::filesystem::path& file,
                                                      bool send) {
    return record("import " + file.filename().string() + (send ? " send" : ""));
}

OperationResult RecordingProgram::exportConfiguration(const std::filesystem::path& file) {
    return record("export " + file.filename().string());
}

OperationResult RecordingProgram::importMacros(const std::filesystem::path& file) {
    return record("macros " + file.filename().string());
}

OperationResult RecordingProgram::record(std::string operation) {
    operations.push_back(std::move(operation));
    return std::exchange(nextResult, OperationResult{});
}

OperationResult RecordingProgram::switchLanguage(UiLanguage language) {
    languageShown = language;
    return record(language == UiLanguage::Chinese ? "language chinese" : "language english");
}

OperationResult RecordingProgram::switchLanguageWithFactoryMacros(UiLanguage language) {
    languageShown = language;
    return record(language == UiLanguage::Chinese ? "language chinese factory"
                                                  : "language english factory");
}

std::optional<std::string> RecordingProgram::unusableMacroFile(UiLanguage language) const {
    return macroFileProblems[language == UiLanguage::Chinese ? 1 : 0];
}

}  // namespace tarvik
