// The macro editor of the advanced page: the macro list and name box, the
// repeat settings, the event list with its context menu and in-place delay
// editor, the macro files' import, export and save, and the recorder's
// Record/Stop. It keeps the controls (MacroEditorView) in step with the
// macro store and carries out what the user asks of them.
//
// Everything runs on the window thread. The view, the program, the host and
// the recorder outlive the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/macro_store.h"
#include "recorder/macro_recorder.h"
#include "ui/macro_controls.h"
#include "ui/macro_editor/macro_editor_view.h"
#include "ui/program_operations.h"
#include "ui/window_host.h"

namespace tarvik {

class MacroEditor : public MacroControls, private MacroStoreObserver, private RecorderListener {
  public:
    struct Services {
        ProgramOperations& program;
        WindowHost& host;
        MacroEditorView& view;
        MacroRecorder& recorder;
        // The numbers of down and up events the event list shows, for the
        // advanced page's counters.
        std::function<void(std::int32_t down, std::int32_t up)> countsChanged;
    };

    explicit MacroEditor(Services services);
    ~MacroEditor() override;
    MacroEditor(const MacroEditor&) = delete;
    MacroEditor& operator=(const MacroEditor&) = delete;

    // Entries 0-6 of the advanced page: import, export, add, delete,
    // Record/Stop, save, repeat.
    void advancedEntryPressed(std::int32_t entry) override;
    void pageShown(const AdvancedControlRects& rects, TextFont font) override;
    void pageHidden() override;
    void endRecording() override;
    void macrosReplaced() override;

    // From the front end. The controls were created (the advanced page
    // opened) or are about to be destroyed (it closes).
    void controlsShown();
    void controlsHidden();
    // The user selected a row of the macro list.
    void macroSelected(int row);
    // A right click over the event list's row `row` (computed from the
    // pointer's height, possibly beyond the last row); `inside` tells whether
    // the pointer lies inside the list.
    void eventListRightClicked(int row, bool inside);
    // An item of the context menu.
    void commandChosen(std::int32_t id);
    // The user asked for the delay editor on row `row` (Ctrl+A in the list).
    void delayEditRequested(int row);
    // The in-place editor ended: `keep` for Enter, focus loss, scroll or
    // resize, not for Escape. The front end has closed it already.
    void delayEditEnded(bool keep, std::string_view text);

    // What the editor holds, for the front ends and tests.
    const std::vector<std::string>& eventRows() const { return rows_; }
    int selectedRow() const { return selectedRow_; }
    int commandMacro() const { return commandMacro_; }
    int commandEvent() const { return commandEvent_; }
    bool editing() const { return edit_.has_value(); }

  private:
    // A delay edit is bound to the row, macro and event it was opened on.
    struct DelayEdit {
        int row;
        int macro;
        int event;
    };

    // MacroStoreObserver
    void macroRowAppended(std::string_view name) override;
    void macroRowRemoved(int row) override;
    void macroRowSelected(int row) override;
    void macroNameShown(std::string_view text) override;
    void repeatCountShown(std::string_view text) override;
    void repeatCountEnabled(bool enabled) override;
    void eventListEmptied() override;
    void eventListRefreshRequested(int macro) override;
    void selectedRowMoved(int delta) override;
    void overflowReported() override;
    // RecorderListener
    void eventRecorded(int macro, int event) override;

    void importMacros();
    void exportMacros();
    void addMacro();
    void deleteMacro();
    void toggleRecording();
    void save();
    void refillMacroList();
    void showMacro(int macro);
    void refreshEventList(int macro);
    void appendRowsOf(const MacroRecord& record, int event, std::vector<std::string>& rows);
    void reportCounts();
    void insertEvent(const EventListCommandEntry& command);
    void openDelayEdit(int row, int macro, int event);
    void finishDelayEdit();
    bool storeDelay(const DelayEdit& edit, std::string_view text);
    void endRecordingAndShow();
    bool catchUpWithStore();
    void message(std::string_view text);

    Services services_;
    MacroStore& store_;
    std::vector<std::string> macroRows_;
    std::vector<std::string> rows_;
    int shownMacro_ = 0;
    int selectedRow_ = 0;
    int commandMacro_ = -1;
    int commandEvent_ = 0;
    int rowCountAtMenu_ = 0;
    std::int32_t downCount_ = 0;
    std::int32_t upCount_ = 0;
    std::optional<DelayEdit> edit_;
    bool controls_ = false;  // the page's controls exist
    // The store's generation the lists were filled from.
    std::uint64_t shownGeneration_ = 0;
};

}  // namespace tarvik
