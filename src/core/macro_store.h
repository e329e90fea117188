// The user's macros: up to twelve records, the macro the editor shows, and
// the editing operations of the advanced page and the recorder.
//
// Threads: the window thread edits the store; the action engine reads it
// while a macro plays. Every operation takes the store's lock, and the engine
// takes copies (snapshot, event) rather than references. Observer calls are
// made after the lock is released, so an observer may call back into the
// store.
//
// Indices: an operation given a macro index outside 0..count-1, or an event
// index outside the range named with it, changes nothing and reports nothing
// (the editor's commands pass -1 when no macro is selected).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/macro_record.h"

namespace tarvik {

// What the macro controls of the window must show after a store operation.
// The default implementations do nothing.
class MacroStoreObserver {
  public:
    virtual ~MacroStoreObserver() = default;

    // The macro list.
    virtual void macroRowAppended(std::string_view /*name*/) {}
    virtual void macroRowRemoved(int /*row*/) {}
    virtual void macroRowSelected(int /*row*/) {}
    // The name edit field.
    virtual void macroNameShown(std::string_view /*text*/) {}
    // The repeat-count edit field: its text, and whether it takes input.
    virtual void repeatCountShown(std::string_view /*text*/) {}
    virtual void repeatCountEnabled(bool /*enabled*/) {}
    // The event list: emptied, or to be rebuilt from macro `macro`.
    virtual void eventListEmptied() {}
    virtual void eventListRefreshRequested(int /*macro*/) {}
    // The event list's selected row moves with an inserted or deleted event:
    // it becomes selectedRowAfterMove(row, delta) (+2 after an insert, -2
    // after a delete). Reported before any refresh request of the same
    // operation.
    virtual void selectedRowMoved(int /*delta*/) {}
    // A macro is full: the window shows "Overflow!!!".
    virtual void overflowReported() {}
};

// The selected row after a selectedRowMoved(delta): never below row 0.
constexpr int selectedRowAfterMove(int row, int delta) {
    return row + delta > 0 ? row + delta : 0;
}

// A consistent copy for playback: the number of macros and, when the index
// is valid, that macro's record.
struct MacroSnapshot {
    std::int16_t count = 0;
    std::optional<MacroRecord> record;
};

struct MacroStoreContents {
    std::int16_t count = 0;
    std::int32_t currentMacro = 0;
    std::array<MacroRecord, kMaxMacros> records{};
};

class MacroStore {
  public:
    MacroStore() = default;
    MacroStore(const MacroStore&) = delete;
    MacroStore& operator=(const MacroStore&) = delete;

    // The observer lives as long as the store uses it; nullptr for none.
    void setObserver(MacroStoreObserver* observer) { observer_ = observer; }

    // Reading (any thread).
    std::int16_t count() const;
    std::int32_t currentMacro() const;
    // Slot i (0..11) whether or not it holds a macro; nothing outside.
    std::optional<MacroRecord> record(int i) const;
    // The first `count` records.
    std::vector<MacroRecord> macros() const;
    MacroStoreContents contents() const;
    MacroSnapshot snapshot(int m) const;
    // Event slot k (0..254) of macro m, read afresh.
    std::optional<MacroEvent> event(int m, int k) const;

    // Replaces the macros by the first twelve of `records`; slots above them
    // keep what they held. Names are cut to 19 units and event counts to 254,
    // the most the editor and playback expect. currentMacro becomes the last
    // macro, or 0 when there is none.
    void loadFrom(std::span<const MacroRecord> records);
    // Grows with every loadFrom: whoever shows the macros can tell that they
    // were replaced since, also from another thread (the owner channel).
    std::uint64_t generation() const { return generation_.load(); }

    // Set by the recorder while it records; deleteMacro, insertEvent and
    // deleteEvent are refused meanwhile.
    void setRecording(bool recording);
    bool recording() const;

    // The macro the advanced page shows (0..count-1). Returns false and
    // changes nothing for another index.
    bool setCurrentMacro(int m);

    // Adds a macro of that name (cut to 19 units), or selects the existing
    // one with exactly that name; it becomes currentMacro. Returns its index,
    // or nothing when the name is empty or twelve macros exist.
    std::optional<int> addMacro(std::string_view name);
    // The first macro whose name equals `name` (cut to 19 units) unit by
    // unit, case included; count when there is none.
    int findMacroByName(std::string_view name) const;
    // Removes macro i; the macros above it move down and the one below it
    // (or the first) is selected. Returns whether a macro was removed.
    bool deleteMacro(int i);

    // Inserts an event at position k (0..eventCount) with a delay of 30 ms.
    // A macro with 254 events reports overflow and stays as it is. Reports
    // selectedRowMoved(+2); the caller refreshes the event list itself.
    bool insertEvent(int m, int k, std::uint8_t code, std::uint8_t action);
    // Deletes event k (0..eventCount-1) with the delay after it. Reports
    // selectedRowMoved(-2), then a refresh request for m.
    bool deleteEvent(int m, int k);
    // The delay after event slot k (0..254) gets the byte pair of v: the low
    // eight bits of v % 256 and of v / 256, both truncating toward zero, so
    // 70000 gives 4464 and -5 gives 251. The caller refreshes the list.
    bool setEventDelay(int m, int k, std::int32_t v);

    // Repeat settings of currentMacro. toggleRepeat keeps repeatCount;
    // setRepeatCount reads the text as _wtoi does and keeps it within
    // 1..65535, showing the corrected value when it had to change it.
    bool toggleRepeat();
    bool setRepeatCount(std::string_view text);

    // The recorder's steps. prepareRecording clears macro i, names it and
    // makes it current. writeEvent fills slot k (0..254) without counting it;
    // setEventCount (0..254) makes the recorded events count when recording
    // stops.
    bool prepareRecording(int i, std::string_view name);
    bool writeEvent(int m, int k, MacroEvent event);
    bool setEventCount(int m, int n);

  private:
    using Notice = std::function<void(MacroStoreObserver&)>;
    using Notices = std::vector<Notice>;

    bool validMacro(int m) const { return m >= 0 && m < count_; }
    int findLocked(std::u16string_view units) const;
    void deliver(const Notices& notices) const;

    mutable std::mutex mutex_;
    std::atomic<MacroStoreObserver*> observer_{nullptr};
    std::atomic<std::uint64_t> generation_{0};
    std::int16_t count_ = 0;
    std::int32_t currentMacro_ = 0;
    bool recording_ = false;
    std::array<MacroRecord, kMaxMacros> records_{};
};

}  // namespace tarvik
