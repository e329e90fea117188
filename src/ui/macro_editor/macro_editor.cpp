#include "ui/macro_editor/macro_editor.h"

#include <algorithm>
#include <utility>

#include "core/key_names.h"
#include "core/text.h"
#include "core/user_texts.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "ui/macro_editor/event_list_menu.h"
#include "ui/skin/skin_roles.h"

namespace tarvik {

namespace {

constexpr std::string_view kDownMark = "[↓]";
constexpr std::string_view kUpMark = "[↑]";
constexpr std::string_view kDelayRowIndent = "    ";
constexpr std::string_view kDelayUnit = "ms";
// The last macro an editing command can address.
constexpr int kLastCommandMacro = kMaxMacros - 1;

constexpr std::string_view kMacroFileFilter = "All Files(*.dat)";
constexpr std::string_view kMacroFilePattern = "*.dat";
constexpr std::string_view kMacroFileExtension = "dat";

std::string delayRow(std::uint16_t delay) {
    return std::string(kDelayRowIndent) + formatInt(delay) + std::string(kDelayUnit);
}

// The number a delay row's text holds, up to "ms": blanks, a sign, then at
// least one digit. Nothing for a text without a number.
std::optional<std::int32_t> typedDelay(std::string_view text) {
    if (const auto unit = text.find(kDelayUnit); unit != std::string_view::npos) {
        text = text.substr(0, unit);
    }
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        return std::nullopt;
    }
    return parseWinInt(text);
}

bool isDelayRow(int row, std::size_t rows) {
    return row >= 0 && static_cast<std::size_t>(row) < rows && row % 2 == 1;
}

}  // namespace

MacroEditor::MacroEditor(Services services)
    : services_(std::move(services)), store_(services_.program.macros()) {
    store_.setObserver(this);
    services_.recorder.setListener(this);
    // The selection starts on the last key row of the macro shown.
    shownMacro_ = store_.currentMacro();
    if (const auto record = store_.record(shownMacro_); record && shownMacro_ < store_.count()) {
        selectedRow_ = std::max(0, 2 * record->eventCount - 2);
    }
}

MacroEditor::~MacroEditor() {
    finishDelayEdit();
    services_.recorder.setListener(nullptr);
    store_.setObserver(nullptr);
}

// ---------------------------------------------------------------- entries

void MacroEditor::advancedEntryPressed(std::int32_t entry) {
    // The other buttons act on the macro and the boxes shown: when those
    // were stale, the press only brings them up to date.
    const bool wasStale = catchUpWithStore();
    if (wasStale && entry != advanced_entry::kImportMacros &&
        entry != advanced_entry::kExportMacros) {
        return;
    }
    switch (entry) {
        case advanced_entry::kImportMacros:
            importMacros();
            break;
        case advanced_entry::kExportMacros:
            exportMacros();
            break;
        case advanced_entry::kAddMacro:
            addMacro();
            break;
        case advanced_entry::kDeleteMacro:
            deleteMacro();
            break;
        case advanced_entry::kRecord:
            toggleRecording();
            break;
        case advanced_entry::kApplyRepeatCount:
            save();
            break;
        case advanced_entry::kRepeatMode:
            store_.toggleRepeat();
            services_.host.repaint();
            break;
        default:
            break;
    }
}

void MacroEditor::message(std::string_view text) {
    services_.host.showMessage(text);
}

// A file dialog cannot be typed into while the capture holds the keyboard,
// and an import replaces the macro being recorded: both end the recording.
void MacroEditor::endRecordingAndShow() {
    if (services_.recorder.recording()) {
        services_.recorder.endRecording();
        refreshEventList(shownMacro_);
        services_.host.repaint();
    }
}

void MacroEditor::importMacros() {
    endRecordingAndShow();
    finishDelayEdit();
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filterName = kMacroFileFilter;
    request.pattern = kMacroFilePattern;
    request.folder = services_.program.paths().userFolder;
    const auto file = services_.host.chooseFile(request);
    if (!file) {
        return;
    }
    // Read aside first: a file that holds no macros leaves the store alone.
    MacroStore imported;
    if (const MacroFileStatus status = loadMacroFile(imported, *file);
        status != MacroFileStatus::Loaded) {
        message(macroFileText(status, *file, services_.program.language()));
        return;
    }
    store_.loadFrom(imported.macros());
    refillMacroList();
    services_.host.repaint();
}

void MacroEditor::exportMacros() {
    endRecordingAndShow();
    finishDelayEdit();
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.filterName = kMacroFileFilter;
    request.pattern = kMacroFilePattern;
    request.defaultExtension = kMacroFileExtension;
    request.folder = services_.program.paths().userFolder;
    request.confirmOverwrite = true;
    if (const auto file = services_.host.chooseFile(request)) {
        if (!saveMacroFile(store_, *file)) {
            message(userText(UserText::CannotWriteFile, services_.program.language(),
                             {pathToUtf8(*file)}));
        }
    }
}

void MacroEditor::addMacro() {
    const std::string name = services_.view.macroName();
    services_.view.focusMacroList();
    store_.addMacro(name);
}

void MacroEditor::deleteMacro() {
    if (macroRows_.empty() || services_.recorder.recording()) {
        return;
    }
    store_.deleteMacro(store_.currentMacro());
}

void MacroEditor::toggleRecording() {
    services_.view.focusEventList();
    if (macroRows_.empty()) {
        return;
    }
    MacroRecorder& recorder = services_.recorder;
    if (recorder.recording()) {
        recorder.endRecording();
        refreshEventList(shownMacro_);
    } else {
        finishDelayEdit();
        // The store may have emptied since the list was filled.
        const int count = store_.count();
        if (count < 1) {
            return;
        }
        const int macro = std::clamp(store_.currentMacro(), 0, count - 1);
        const auto record = store_.record(macro);
        const std::string name = record ? record->nameUtf8() : std::string();
        if (!recorder.start(macro, name)) {
            if (const std::string problem = recorder.capture().problem(); !problem.empty()) {
                message(problem);
            }
        }
    }
    services_.host.repaint();
}

// The repeat count is taken from its box only while repeat is on: a disabled
// box shows 1, which is not the count the macro keeps for later.
void MacroEditor::save() {
    const auto record = store_.record(store_.currentMacro());
    if (record && store_.currentMacro() < store_.count() && record->repeatEnabled != 0) {
        store_.setRepeatCount(services_.view.repeatCount());
    }
    const auto file = services_.program.paths().macroFile(services_.program.language());
    if (!saveMacroFile(store_, file)) {
        message(
            userText(UserText::CannotWriteFile, services_.program.language(), {pathToUtf8(file)}));
    }
}

// ---------------------------------------------------------------- lists

void MacroEditor::pageShown(const AdvancedControlRects& rects, TextFont font) {
    finishDelayEdit();
    services_.view.showControls(rects, font);
    controlsShown();
}

void MacroEditor::pageHidden() {
    if (!controls_) {
        return;
    }
    controlsHidden();
    services_.view.hideControls();
}

void MacroEditor::endRecording() {
    endRecordingAndShow();
}

void MacroEditor::macrosReplaced() {
    catchUpWithStore();
}

// The macros were replaced since the lists were filled (by the window, or by
// the program's owner for tarvikctl): the lists show them afresh. A delay
// edit open over a row of the old macros goes without storing anything.
bool MacroEditor::catchUpWithStore() {
    if (!controls_ || store_.generation() == shownGeneration_) {
        return false;
    }
    if (edit_) {
        edit_.reset();
        services_.view.closeDelayEdit();
    }
    refillMacroList();
    services_.host.repaint();
    return true;
}

void MacroEditor::controlsShown() {
    controls_ = true;
    refillMacroList();
}

void MacroEditor::controlsHidden() {
    finishDelayEdit();
    controls_ = false;
}

void MacroEditor::refillMacroList() {
    // Taken first: a replacement while the rows are read shows up as stale.
    shownGeneration_ = store_.generation();
    macroRows_.clear();
    for (const MacroRecord& record : store_.macros()) {
        macroRows_.push_back(record.nameUtf8());
    }
    services_.view.setMacroRows(macroRows_);
    if (macroRows_.empty()) {
        services_.view.selectMacroRow(-1);
        services_.view.setMacroName("");
        refreshEventList(-1);
        return;
    }
    const int current =
        std::clamp(store_.currentMacro(), 0, static_cast<int>(macroRows_.size()) - 1);
    store_.setCurrentMacro(current);
    services_.view.selectMacroRow(current);
    showMacro(current);
}

void MacroEditor::macroSelected(int row) {
    if (catchUpWithStore()) {
        return;  // the row was one of the old macros
    }
    if (store_.setCurrentMacro(row)) {
        showMacro(row);
    }
}

void MacroEditor::showMacro(int macro) {
    const auto record = store_.record(macro);
    services_.view.setMacroName(record ? record->nameUtf8() : std::string());
    refreshEventList(macro);
}

void MacroEditor::appendRowsOf(const MacroRecord& record, int event,
                               std::vector<std::string>& rows) {
    if (event > 0) {
        rows.push_back(delayRow(record.event(event - 1).delay));
    }
    const MacroEvent e = record.event(event);
    std::string key = keyName(e.code, services_.program.language());
    if (e.action == kActionDown) {
        key.insert(0, kDownMark);
        ++downCount_;
    } else if (e.action == kActionUp) {
        key.insert(0, kUpMark);
        ++upCount_;
    }
    rows.push_back(std::move(key));
}

void MacroEditor::refreshEventList(int macro) {
    // An edit in progress is kept, and the rows then show what it stored.
    finishDelayEdit();
    shownMacro_ = macro;
    downCount_ = 0;
    upCount_ = 0;
    rows_.clear();
    const MacroRecorder& recorder = services_.recorder;
    const bool recordingThis = recorder.recording() && recorder.recordMacro() == macro;
    const auto record = macro >= 0 && macro < store_.count() ? store_.record(macro) : std::nullopt;
    if (record) {
        // While recording, the events count only once the recording stops.
        const int events = recordingThis ? recorder.recordCount() : record->eventCount;
        for (int e = 0; e < events; ++e) {
            appendRowsOf(*record, e, rows_);
        }
    }
    services_.view.setEventRows(rows_);
    const int rows = static_cast<int>(rows_.size());
    services_.view.selectEventRow(recordingThis         ? rows - 1
                                  : selectedRow_ < rows ? selectedRow_
                                                        : -1);
    // Every macro shows its own repeat settings, an empty one included.
    const bool repeats = record && record->repeatEnabled == 1;
    services_.view.setRepeatCount(repeats ? formatInt(record->repeatCount) : "1");
    services_.view.enableRepeatCount(repeats);
    reportCounts();
    services_.host.repaint();
}

void MacroEditor::reportCounts() {
    if (services_.countsChanged) {
        services_.countsChanged(downCount_, upCount_);
    }
}

// ---------------------------------------------------------------- store

void MacroEditor::macroRowAppended(std::string_view name) {
    macroRows_.emplace_back(name);
    services_.view.setMacroRows(macroRows_);
}

void MacroEditor::macroRowRemoved(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < macroRows_.size()) {
        macroRows_.erase(macroRows_.begin() + row);
        services_.view.setMacroRows(macroRows_);
    }
}

void MacroEditor::macroRowSelected(int row) {
    services_.view.selectMacroRow(row);
    showMacro(row);
}

void MacroEditor::macroNameShown(std::string_view text) {
    services_.view.setMacroName(text);
}

void MacroEditor::repeatCountShown(std::string_view text) {
    services_.view.setRepeatCount(text);
}

void MacroEditor::repeatCountEnabled(bool enabled) {
    services_.view.enableRepeatCount(enabled);
}

void MacroEditor::eventListEmptied() {
    finishDelayEdit();
    shownMacro_ = store_.currentMacro();
    rows_.clear();
    downCount_ = 0;
    upCount_ = 0;
    services_.view.setEventRows(rows_);
    reportCounts();
}

void MacroEditor::eventListRefreshRequested(int macro) {
    refreshEventList(macro);
}

void MacroEditor::selectedRowMoved(int delta) {
    selectedRow_ = selectedRowAfterMove(selectedRow_, delta);
}

void MacroEditor::overflowReported() {
    message(userText(UserText::MacroOverflow, services_.program.language()));
}

// ---------------------------------------------------------------- recorder

void MacroEditor::eventRecorded(int macro, int event) {
    if (macro != shownMacro_) {
        return;
    }
    const auto record = store_.record(macro);
    if (!record) {
        return;
    }
    std::vector<std::string> added;
    appendRowsOf(*record, event, added);
    rows_.insert(rows_.end(), added.begin(), added.end());
    services_.view.appendEventRows(added);
    services_.view.selectEventRow(static_cast<int>(rows_.size()) - 1);
    reportCounts();
    services_.host.repaint();
}

// ---------------------------------------------------------------- context menu

void MacroEditor::eventListRightClicked(int row, bool inside) {
    if (services_.recorder.recording() || catchUpWithStore()) {
        return;
    }
    finishDelayEdit();
    const int rows = static_cast<int>(rows_.size());
    selectedRow_ = row;
    if (row >= 0 && row < rows) {
        services_.view.selectEventRow(row);
    }
    rowCountAtMenu_ = rows;
    commandMacro_ = macroRows_.empty() ? -1 : std::min(store_.currentMacro(), kLastCommandMacro);
    commandEvent_ = row >= 0 && row < rows ? row / 2 : 0;
    if (inside && (row < rows || rows == 0)) {
        services_.view.showContextMenu(eventListMenu(services_.program.language()));
    }
}

void MacroEditor::commandChosen(std::int32_t id) {
    const auto command = eventListCommand(id);
    // A command chosen on a row of macros since replaced acts on nothing.
    if (!command || services_.recorder.recording() || catchUpWithStore()) {
        return;
    }
    switch (command->command) {
        case EventListCommand::InsertBefore:
        case EventListCommand::InsertAfter:
            insertEvent(*command);
            break;
        case EventListCommand::Delete:
            store_.deleteEvent(commandMacro_, commandEvent_);
            break;
        case EventListCommand::ModifyDelay:
            if (rowCountAtMenu_ > 0) {
                openDelayEdit(selectedRow_, commandMacro_, commandEvent_);
            }
            break;
    }
}

void MacroEditor::insertEvent(const EventListCommandEntry& command) {
    const bool after = command.command == EventListCommand::InsertAfter;
    const bool hadRows = !rows_.empty();
    const int position = after ? (hadRows ? commandEvent_ + 1 : 0) : commandEvent_;
    store_.insertEvent(commandMacro_, position, command.code, command.action);
    if (after && !hadRows) {
        selectedRow_ = 0;
    }
    if (commandMacro_ >= 0 && commandMacro_ < store_.count()) {
        refreshEventList(commandMacro_);
    }
}

// ---------------------------------------------------------------- delay editor

void MacroEditor::delayEditRequested(int row) {
    if (!services_.recorder.recording() && !catchUpWithStore()) {
        openDelayEdit(row, shownMacro_, row / 2);
    }
}

void MacroEditor::openDelayEdit(int row, int macro, int event) {
    // Only a delay row holds a number to edit.
    if (!isDelayRow(row, rows_.size())) {
        return;
    }
    finishDelayEdit();
    edit_ = DelayEdit{row, macro, event};
    services_.view.beginDelayEdit(row, rows_[static_cast<std::size_t>(row)]);
}

void MacroEditor::delayEditEnded(bool keep, std::string_view text) {
    if (!edit_ || catchUpWithStore()) {
        return;  // already ended (the editor's focus loss as it closes), or stale
    }
    const DelayEdit edit = *std::exchange(edit_, std::nullopt);
    if (keep && storeDelay(edit, text)) {
        refreshEventList(shownMacro_);
    }
}

// Ends an edit in progress as a kept one, before the rows it lies over go.
void MacroEditor::finishDelayEdit() {
    if (!edit_) {
        return;
    }
    const DelayEdit edit = *std::exchange(edit_, std::nullopt);
    const std::string text = services_.view.delayEditText();
    services_.view.closeDelayEdit();
    storeDelay(edit, text);
}

bool MacroEditor::storeDelay(const DelayEdit& edit, std::string_view text) {
    const auto typed = typedDelay(text);
    if (!typed) {
        return false;
    }
    return store_.setEventDelay(edit.macro, edit.event, std::clamp<std::int32_t>(*typed, 0, 65535));
}

}  // namespace tarvik
