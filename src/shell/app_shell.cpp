#include "shell/app_shell.h"

#include <chrono>
#include <utility>

#include "core/button_function.h"
#include "core/configuration_fields.h"
#include "core/configuration_rules.h"
#include "core/text.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kVkMenu = 18;  // Alt
constexpr int kAltReleases = 8;
constexpr auto kWaitBeforeFirstSend = std::chrono::milliseconds(5);
// udev gives a new node its owner and permissions a moment after the node
// appears. A program that finds the mouse in between is refused; the change
// of the node's attributes makes the link open it again (HidLink's arrival
// notice), which start-up waits for this long, in real time, before it gives
// up. The wait ends as soon as the open succeeds; the limit only delays the
// word to a user who has no rule at all, and a busy machine (a login, a
// loaded system) has seen udev take over two seconds.
constexpr auto kAccessSettleTime = std::chrono::seconds(5);

}  // namespace

void AppShell::EventRelay::redraw() {
    shell_.redraw();
}

void AppShell::EventRelay::driverStateChanged() {
    if (shell_.events_) {
        shell_.events_->driverStateChanged();
    }
}

void AppShell::EventRelay::mouseRemoved() {
    // The macro ends now, not after its running delay; the owner then ends
    // the program with endAfterRemoval().
    shell_.engine_.requestStop();
    if (shell_.events_) {
        shell_.events_->mouseRemoved();
    }
}

void AppShell::EventRelay::mouseArrived() {
    if (shell_.events_) {
        shell_.events_->mouseArrived();
    }
}

void AppShell::EventRelay::hostChanged(const HostChange& change) {
    shell_.notices_.tell(change, shell_.language());
    if (shell_.events_) {
        shell_.events_->hostChanged(change);
    }
}

AppShell::AppShell(ProgramPaths paths, ShellServices services, ShellEvents* events)
    : paths_(std::move(paths)),
      services_(services),
      events_(events),
      notices_(services.notifier),
      store_(paths_.settingsFile()),
      input_(services.synth),
      link_(services.hid),
      sender_(store_, link_, driver_, services.desktop, &relay_),
      reader_(link_, driver_, latch_,
              InputReader::Hooks{[this] {
                                     auto held = store_.lock();
                                     return store_.state().settings.macroMode;
                                 },
                                 [this] {
                                     relay_.redraw();
                                     relay_.driverStateChanged();
                                 }}),
      engine_(ActionEngine::Services{store_, sender_, macros_, latch_, input_, services.launcher,
                                     services.clock, &relay_, [this] { nextConfiguration(); }}),
      switch_(services.focus ? services.focus->ownProcessId() : 0) {}

AppShell::~AppShell() {
    stopFollowingFocus();
    stopThreads();
    input_.releaseAll();
}

void AppShell::redraw() {
    if (events_) {
        events_->redraw();
    }
}

ShellResult AppShell::loadFiles() {
    {
        auto held = store_.lock();
        const FileState settings = store_.load();
        if (settings != FileState::Missing && settings != FileState::Loaded) {
            return ShellResult::failed(unreadFileText(settings, store_.settingsFile(), language_));
        }
        language_ = store_.language();
        notices_.setShown(store_.noticesShown());
    }
    ApplicationBindings bindings;
    const std::filesystem::path applications = paths_.applicationsFile();
    if (const FileState state = bindings.load(applications);
        state != FileState::Missing && state != FileState::Loaded) {
        addNotice(
            text(UserText::ApplicationsNotRead, {unreadFileText(state, applications, language())}));
    }
    {
        const std::lock_guard lock(focusMutex_);
        switch_.setBindings(std::move(bindings));
    }
    focusSignal_.notify_all();
    macroFileStatus_ = loadMacroFile(macros_, paths_.macroFile(language()));
    if (auto problem = macroFileProblem()) {
        addNotice(std::move(*problem));
    }
    return {};
}

std::optional<std::string> AppShell::macroFileProblem() const {
    const MacroFileStatus status = macroFileStatus_;
    if (status == MacroFileStatus::Loaded) {
        return std::nullopt;
    }
    const UiLanguage shown = language();
    return userText(UserText::MacroButtonsIdle, shown,
                    {macroFileText(status, paths_.macroFile(shown), shown)});
}

std::optional<std::string> AppShell::unusableMacroFile(UiLanguage language) const {
    const std::filesystem::path file = paths_.macroFile(language);
    MacroStore probe;
    const MacroFileStatus status = loadMacroFile(probe, file);
    if (status == MacroFileStatus::Loaded) {
        return std::nullopt;
    }
    return macroFileText(status, file, this->language());
}

void AppShell::addNotice(std::string message) {
    const std::lock_guard lock(noticeMutex_);
    untoldNotices_.push_back(std::move(message));
}

std::vector<std::string> AppShell::takeNotices() {
    const std::lock_guard lock(noticeMutex_);
    return std::exchange(untoldNotices_, {});
}

std::string AppShell::statusNotice() const {
    if (waitingForMouse_) {
        return text(UserText::WaitingForMouse);
    }
    {
        const std::lock_guard lock(noticeMutex_);
        if (settingsUnsaved_) {
            return text(UserText::StatusNotSaved, {pathToUtf8(store_.settingsFile().filename())});
        }
    }
    // Macros made since (recorded, imported) play: the buttons work again.
    if (macroFileStatus_ != MacroFileStatus::Loaded && macros_.count() == 0) {
        return text(UserText::StatusMacrosNotLoaded,
                    {pathToUtf8(paths_.macroFile(language()).filename())});
    }
    // Which configuration is in force, and why, while it is not the user's.
    if (const auto application = applicationInForce()) {
        return text(UserText::ApplicationConfiguration,
                    {formatInt(application->configuration), application->program});
    }
    return {};
}

void AppShell::noteSettingsSaved(bool saved, const std::string& problem) {
    const std::lock_guard lock(noticeMutex_);
    if (!saved && !settingsUnsaved_) {
        untoldNotices_.push_back(problem);
    }
    settingsUnsaved_ = !saved;
}

void AppShell::startThreads() {
    latch_.clear();
    reader_.start();
    engine_.start();
}

std::string AppShell::problemText(const HidProblem& problem) const {
    switch (problem.reason) {
        case HidProblemReason::PermissionDenied:
#ifdef _WIN32
            return text(UserText::MouseNoPermissionHere, {problem.path, problem.detail});
#else
            return text(UserText::MouseNoPermission, {problem.path});
#endif
        case HidProblemReason::Busy:
            return text(UserText::MouseBusy, {problem.path});
        case HidProblemReason::NoSuchDevice:
        case HidProblemReason::Other:
            break;
    }
    return text(UserText::MouseCannotOpen, {problem.path, problem.detail});
}

ShellResult AppShell::connect(bool needReading) {
    // Watching first: a removal during discovery is not missed.
    link_.watchChanges([this] { relay_.mouseRemoved(); }, [this] { relay_.mouseArrived(); });
    link_.discover();
    return connection(needReading);
}

ShellResult AppShell::connection(bool needReading) {
    if (!link_.connected()) {
        // Devices that could not be looked at may hide the mouse.
        std::string message = text(UserText::NoMouse);
        for (const HidProblem& problem : link_.enumerationProblems()) {
            message += "\n" + text(UserText::DeviceUnreadable, {problem.path, problem.detail});
        }
        return ShellResult::failed(message);
    }
    link_.waitWhileAccessDenied(needReading, kAccessSettleTime);
    // A mouse that is there but cannot be opened would take nothing: said
    // plainly, with the reason, rather than reported as sent.
    std::optional<HidProblem> problem = link_.writeProblem();
    if (!problem && needReading) {
        problem = link_.readProblem();
    }
    if (problem) {
        return ShellResult::failed(problemText(*problem));
    }
    if (!link_.writeConnectionValid() || (needReading && !link_.readConnectionValid())) {
        return ShellResult::failed(text(UserText::MouseCannotOpen, {link_.devicePath(), "?"}));
    }
    return {};
}

ShellResult AppShell::resumeAfterArrival() {
    if (ShellResult connected = connection(true); !connected) {
        return connected;
    }
    latch_.clear();
    engine_.start();
    services_.clock.sleepUntil(services_.clock.now() + kWaitBeforeFirstSend);
    return sendConfiguration();
}

ShellResult AppShell::start() {
    if (ShellResult loaded = loadFiles(); !loaded) {
        return loaded;
    }
    startThreads();
    if (ShellResult connected = connect(true); !connected) {
        stopThreads();
        return connected;
    }
    services_.clock.sleepUntil(services_.clock.now() + kWaitBeforeFirstSend);
    return sendConfiguration();
}

ShellResult AppShell::sendLocked(const ConfigurationLock& held) {
    const SendResult sent = sender_.sendConfiguration(held);
    ShellResult result;
    if (sent.reportsFailed > 0) {
        result = ShellResult::failed(text(UserText::ReportsNotTaken,
                                          {std::to_string(sent.reportsSent),
                                           std::to_string(sent.reportsSent + sent.reportsFailed)}));
    }
    std::string problem;
    if (!sent.settingsFileWritten) {
        const std::filesystem::path& file = store_.settingsFile();
        const std::string why = fileWriteProblem(file) == FileWriteProblem::ReadOnly
                                    ? text(UserText::FileReadOnly, {pathToUtf8(file)})
                                    : text(UserText::CannotWriteFile, {pathToUtf8(file)});
        problem = text(UserText::SettingsNotSaved, {why});
        if (result) {
            result = ShellResult::failed(problem);
            result.noticed = true;
        }
    }
    noteSettingsSaved(sent.settingsFileWritten, problem);
    return result;
}

ShellResult AppShell::checkSettingsFileWritable() const {
    const std::filesystem::path& file = store_.settingsFile();
    switch (fileWriteProblem(file)) {
        case FileWriteProblem::None:
            return {};
        case FileWriteProblem::ReadOnly:
            return ShellResult::failed(text(UserText::FileIsReadOnly, {pathToUtf8(file)}));
        case FileWriteProblem::Unreadable:
            return ShellResult::failed(text(UserText::CannotReadFile, {pathToUtf8(file)}));
    }
    return {};
}

ShellResult AppShell::sendConfiguration() {
    return sendLocked(store_.lock());
}

ShellResult AppShell::selectConfiguration(int n, bool send) {
    if (n < 1 || n > kConfigurationCount) {
        return ShellResult::failed("configuration must be 1 to 5, not " + std::to_string(n), 2);
    }
    ShellResult result;
    {
        auto held = store_.lock();
        store_.select(n);
        if (send) {
            result = sendLocked(held);
        }
    }
    {
        const std::lock_guard lock(focusMutex_);
        switch_.userChoseConfiguration();
    }
    redraw();
    return result;
}

ShellResult AppShell::setValues(const std::vector<std::string>& assignments) {
    auto held = store_.lock();
    DeviceSettings settings = store_.state().settings;
    for (const std::string& assignment : assignments) {
        if (auto problem = applyConfigurationAssignment(settings, assignment, macros_.count())) {
            return ShellResult::failed(std::move(*problem), 2);
        }
    }
    if (auto problem = brokenConfigurationRule(settings)) {
        return ShellResult::failed(std::move(*problem), 2);
    }
    store_.state().settings = settings;
    return sendLocked(held);
}

ShellResult AppShell::importConfiguration(const std::filesystem::path& file, bool send) {
    ShellResult result;
    {
        auto held = store_.lock();
        switch (store_.importFrom(file)) {
            case ImportStatus::Imported:
                break;
            case ImportStatus::FileUnreadable:
                return ShellResult::failed(text(UserText::CannotReadFile, {pathToUtf8(file)}));
            case ImportStatus::FileTooLarge:
                return ShellResult::failed(unreadFileText(FileState::TooLarge, file, language()));
            case ImportStatus::NoConfigurationSection:
                return ShellResult::failed(
                    text(UserText::NoExportedConfiguration, {pathToUtf8(file)}));
        }
        if (send) {
            result = sendLocked(held);
        }
    }
    redraw();
    return result;
}

ShellResult AppShell::exportConfiguration(const std::filesystem::path& file) {
    auto held = store_.lock();
    if (!store_.exportTo(file)) {
        return ShellResult::failed(text(UserText::CannotWriteFile, {pathToUtf8(file)}));
    }
    return {};
}

ShellResult AppShell::revertToLastSent() {
    ShellResult result;
    {
        auto held = store_.lock();
        if (!store_.revertToLastSent()) {
            result = ShellResult::failed(
                text(UserText::CannotWriteFile, {pathToUtf8(store_.settingsFile())}));
        }
    }
    redraw();
    return result;
}

ShellResult AppShell::factoryReset() {
    const std::lock_guard macroFiles(macroFileMutex_);
    // The window ends its recording first; a request from outside waits.
    if (macros_.recording()) {
        return ShellResult::failed(text(UserText::RecordingRuns));
    }
    // Everything the reset needs is looked at before anything changes.
    if (ShellResult writable = checkSettingsFileWritable(); !writable) {
        return writable;
    }
    const std::filesystem::path factoryFile = paths_.factoryMacroFile(language());
    const std::filesystem::path macroFile = paths_.macroFile(language());
    MacroStore factory;
    if (loadMacroFile(factory, factoryFile) != MacroFileStatus::Loaded) {
        return ShellResult::failed(text(UserText::NoFactoryMacros, {pathToUtf8(factoryFile)}));
    }
    if (fileWriteProblem(macroFile) != FileWriteProblem::None) {
        return ShellResult::failed(text(UserText::FileIsReadOnly, {pathToUtf8(macroFile)}));
    }

    ShellResult result;
    {
        auto held = store_.lock();
        if (!store_.resetConfigurations()) {
            return ShellResult::failed(
                text(UserText::CannotWriteFile, {pathToUtf8(store_.settingsFile())}));
        }
        if (!saveMacroFile(factory, macroFile)) {
            result = ShellResult::failed(text(UserText::CannotWriteFile, {pathToUtf8(macroFile)}));
        }
        macros_.loadFrom(factory.macros());
        macroFileStatus_ = MacroFileStatus::Loaded;
        if (ShellResult sent = sendLocked(held); !sent && result) {
            result = sent;
        }
    }
    redraw();
    return result;
}

ShellResult AppShell::importMacros(const std::filesystem::path& file) {
    const std::lock_guard macroFiles(macroFileMutex_);
    if (macros_.recording()) {
        return ShellResult::failed(text(UserText::RecordingRuns));
    }
    MacroStore imported;
    if (const MacroFileStatus status = loadMacroFile(imported, file);
        status != MacroFileStatus::Loaded) {
        return ShellResult::failed(macroFileText(status, file, language()));
    }
    const std::filesystem::path target = paths_.macroFile(language());
    if (!saveMacroFile(imported, target)) {
        return ShellResult::failed(text(UserText::CannotWriteFile, {pathToUtf8(target)}));
    }
    macros_.loadFrom(imported.macros());
    macroFileStatus_ = MacroFileStatus::Loaded;
    redraw();
    return {};
}

ShellResult AppShell::switchLanguage(UiLanguage language) {
    return switchTo(language, false);
}

ShellResult AppShell::switchLanguageWithFactoryMacros(UiLanguage language) {
    return switchTo(language, true);
}

ShellResult AppShell::switchTo(UiLanguage language, bool factoryMacros) {
    const std::lock_guard macroFiles(macroFileMutex_);
    if (macros_.recording()) {
        return ShellResult::failed(text(UserText::RecordingRuns));
    }
    // The new macros are read first: a file that cannot be taken leaves
    // everything as it is, so that no later save writes other macros over it.
    const bool newMacros = factoryMacros || language != this->language();
    MacroStore loaded;
    if (newMacros) {
        const std::filesystem::path file = paths_.macroFile(language);
        const MacroFileStatus status = loadMacroFile(loaded, file);
        if (status != MacroFileStatus::Loaded && !factoryMacros) {
            return ShellResult::failed(macroFileText(status, file, this->language()));
        }
        if (factoryMacros) {
            const std::filesystem::path factory = paths_.factoryMacroFile(language);
            if (loadMacroFile(loaded, factory) != MacroFileStatus::Loaded) {
                const std::string why = status == MacroFileStatus::Loaded
                                            ? std::string()
                                            : macroFileText(status, file, this->language());
                return ShellResult::failed(
                    text(UserText::LanguageNotSwitchedNoMacros, {why, pathToUtf8(factory)}));
            }
        }
    }
    ShellResult result;
    {
        auto held = store_.lock();
        store_.setLanguage(language);
        language_ = language;
        // The switch holds for this run whatever the file says; the user is
        // told when the next start will not follow it.
        if (!store_.storeLanguage()) {
            result = ShellResult::failed(
                text(UserText::LanguageNotKept, {pathToUtf8(store_.settingsFile())}));
        }
    }
    if (newMacros) {
        macros_.loadFrom(loaded.macros());
        macroFileStatus_ = MacroFileStatus::Loaded;
    }
    redraw();
    return result;
}

void AppShell::nextConfiguration() {
    int configuration = 0;
    {
        auto held = store_.lock();
        store_.select(tarvik::nextConfiguration(store_.curConfig()));
        sender_.sendConfiguration(held);
        configuration = store_.curConfig();
    }
    {
        const std::lock_guard lock(focusMutex_);
        switch_.userChoseConfiguration();
    }
    redraw();
    relay_.hostChanged({HostChange::Kind::Configuration, configuration, 0});
}

ShellResult AppShell::setNoticesShown(bool shown) {
    notices_.setShown(shown);
    auto held = store_.lock();
    store_.setNoticesShown(shown);
    if (!store_.storeNoticesShown()) {
        return ShellResult::failed(
            text(UserText::NoticesNotKept, {pathToUtf8(store_.settingsFile())}));
    }
    return {};
}

bool AppShell::busy() const {
    return engine_.busy() || reader_.buttonHeld() || latch_.pending();
}

bool AppShell::startFollowingFocus() {
    if (!services_.focus || focusThread_.joinable()) {
        return false;
    }
    {
        const std::lock_guard lock(focusMutex_);
        focusQuit_ = false;
    }
    if (!services_.focus->start([this](const FocusedProgram& program) { focusChanged(program); })) {
        return false;
    }
    followingFocus_ = true;
    focusThread_ = std::thread([this] {
        std::unique_lock lock(focusMutex_);
        while (!focusQuit_) {
            lock.unlock();
            const std::optional<Clock::TimePoint> again = settleFocus();
            lock.lock();
            if (focusQuit_) {
                break;
            }
            if (again) {
                focusSignal_.wait_until(lock, *again);
            } else {
                focusSignal_.wait(lock);
            }
        }
    });
    return true;
}

void AppShell::stopFollowingFocus() {
    if (services_.focus && followingFocus_) {
        services_.focus->stop();
    }
    {
        const std::lock_guard lock(focusMutex_);
        focusQuit_ = true;
        followingFocus_ = false;
    }
    focusSignal_.notify_all();
    if (focusThread_.joinable()) {
        focusThread_.join();
    }
}

void AppShell::focusChanged(const FocusedProgram& program) {
    {
        const std::lock_guard lock(focusMutex_);
        switch_.focusChanged(program, services_.clock.now());
    }
    focusSignal_.notify_all();
}

std::optional<Clock::TimePoint> AppShell::settleFocus() {
    ApplicationSwitch::Decision decision;
    {
        const std::lock_guard lock(focusMutex_);
        decision = switch_.decide(services_.clock.now(), busy());
    }
    if (decision.action == ApplicationSwitch::Decision::Action::None) {
        return decision.askAgainAt;
    }
    {
        auto held = store_.lock();
        store_.putInForce(decision.action == ApplicationSwitch::Decision::Action::PutInForce
                              ? decision.target.configuration
                              : store_.userConfig());
        sendLocked(held);
    }
    redraw();
    return decision.askAgainAt;
}

ApplicationBindings AppShell::applicationBindings() const {
    const std::lock_guard lock(focusMutex_);
    return switch_.bindings();
}

std::optional<ApplicationConfiguration> AppShell::applicationInForce() const {
    const std::lock_guard lock(focusMutex_);
    return switch_.inForce();
}

std::string_view AppShell::focusKind() const {
    return services_.focus ? services_.focus->kind() : std::string_view();
}

ShellResult AppShell::readBindings(ApplicationBindings& bindings) const {
    // Read afresh: a change never replaces a file it could not see whole.
    const std::filesystem::path file = paths_.applicationsFile();
    const FileState state = bindings.load(file);
    if (state != FileState::Missing && state != FileState::Loaded) {
        return ShellResult::failed(unreadFileText(state, file, language()));
    }
    return {};
}

ShellResult AppShell::saveBindings(ApplicationBindings bindings) {
    const std::filesystem::path file = paths_.applicationsFile();
    if (!bindings.save(file)) {
        return ShellResult::failed(text(UserText::CannotWriteFile, {pathToUtf8(file)}));
    }
    {
        const std::lock_guard lock(focusMutex_);
        switch_.setBindings(std::move(bindings));
    }
    focusSignal_.notify_all();
    redraw();
    return {};
}

ShellResult AppShell::bindApplication(std::string_view program, int n) {
    const std::optional<std::string> name = programNameOf(program);
    if (!name) {
        return ShellResult::failed(text(UserText::ProgramNameUnusable, {quotedExcerpt(program)}),
                                   2);
    }
    if (n < 1 || n > kConfigurationCount) {
        return ShellResult::failed("configuration must be 1 to 5, not " + std::to_string(n), 2);
    }
    ApplicationBindings bindings;
    if (ShellResult read = readBindings(bindings); !read) {
        return read;
    }
    bindings.add(*name, n);
    return saveBindings(std::move(bindings));
}

ShellResult AppShell::unbindApplication(std::string_view program) {
    ApplicationBindings bindings;
    if (ShellResult read = readBindings(bindings); !read) {
        return read;
    }
    const std::optional<std::string> name = programNameOf(program);
    if (!name || !bindings.remove(*name)) {
        return ShellResult::failed(text(UserText::ProgramNotBound, {quotedExcerpt(program)}));
    }
    return saveBindings(std::move(bindings));
}

DriverStatus AppShell::status() const {
    DriverStatus status;
    status.connected = link_.connected();
    status.working = driver_.driverWorking.load();
    status.activationButton = driver_.activationButton.load();
    status.desktop = sender_.desktopLimits();
    status.focusKind = std::string(focusKind());
    status.application = applicationInForce();
    auto held = store_.lock();
    status.curConfig = store_.curConfig();
    status.userConfig = store_.userConfig();
    return status;
}

void AppShell::stopThreads() {
    engine_.stop();
    reader_.stop();
}

void AppShell::close() {
    stopFollowingFocus();
    stopThreads();
    input_.releaseAll();
    for (int i = 0; i < kAltReleases; ++i) {
        input_.key({kVkMenu, 0, true, false});
    }
    sender_.sendShutdown();
    if (services_.desktop) {
        services_.desktop->restoreOriginal();
    }
}

void AppShell::endAfterRemoval() {
    stopThreads();
    input_.releaseAll();
}

void AppShell::releaseAfterRemoval() {
    engine_.stop();
    input_.releaseAll();
}

}  // namespace tarvik
