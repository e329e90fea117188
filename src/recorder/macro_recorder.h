// Records one macro from the keyboard: while it records, the keyboard
// capture hands every key over, and each new key down or up becomes an event
// of the macro, with the time since the previous event as that event's delay.
//
// Threads: everything here runs on the window thread. The capture may deliver
// keys on a thread of its own; they wait in an inbox, and `post` (given at
// construction) has the window thread take them to keyArrived(). Ending a
// recording takes what the inbox still holds, so no key typed before the stop
// is lost; a key never reaches a later recording.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/macro_store.h"
#include "platform/keyboard_capture.h"

namespace tarvik {

// Limits of one recording.
inline constexpr int kMaxRecordedEvents = 216;
inline constexpr int kMaxRecordedDowns = 108;
// Keys held down at once that a recording follows; a further key held at the
// same time is left out of the macro, both its down and its up, so that the
// macro never presses a key it does not release.
inline constexpr int kMaxHeldKeys = 9;
// The delay of the last recorded event (the pause after the macro's end).
inline constexpr std::uint16_t kLastRecordedDelay = 30;

// Told of each event as it is recorded, so that the event list can show it.
class RecorderListener {
  public:
    virtual ~RecorderListener() = default;
    // Event `event` of macro `macro` was written into the store; the delay of
    // the event before it is final now.
    virtual void eventRecorded(int macro, int event) = 0;
};

class MacroRecorder {
  public:
    // Runs a function on the window thread, soon.
    using Post = std::function<void(std::function<void()>)>;

    MacroRecorder(MacroStore& store, KeyboardCapture& capture, Post post);
    // Ends a running recording: the capture never outlives the recorder.
    ~MacroRecorder();
    MacroRecorder(const MacroRecorder&) = delete;
    MacroRecorder& operator=(const MacroRecorder&) = delete;

    void setListener(RecorderListener* listener) { listener_ = listener; }

    // Clears macro `macro` of the store, names it `name` and starts the
    // capture. False, with nothing changed, when the macro does not exist or
    // the capture cannot start (capture().problem() says why).
    bool start(int macro, std::string_view name);
    // Ends the recording: the recorded events count from now on. Nothing when
    // no recording runs. Every operation that replaces the store's macros
    // calls this first.
    void endRecording();

    bool recording() const { return recording_; }
    int recordMacro() const { return recordMacro_; }
    int recordCount() const { return recordCount_; }
    // Key-down and key-up events of this recording.
    int downCount() const { return downCount_; }
    int upCount() const { return upCount_; }
    KeyboardCapture& capture() { return capture_; }

    // One key from the capture, on the window thread.
    void keyArrived(const CapturedKey& key);

  private:
    bool isHeld(std::uint8_t key) const;
    void removeHeld(std::uint8_t key);
    void record(const CapturedKey& key);
    // Hands the keys waiting in the inbox to keyArrived(), in order.
    void takeKeys();

    MacroStore& store_;
    KeyboardCapture& capture_;
    Post post_;
    RecorderListener* listener_ = nullptr;
    // Shared with the keys in flight: the recording they belong to, 0 once
    // the recorder is gone.
    std::shared_ptr<std::uint64_t> session_ = std::make_shared<std::uint64_t>(0);
    std::uint64_t sessions_ = 0;
    // Keys the capture handed over that the window thread has not taken yet.
    struct Inbox {
        std::mutex mutex;
        std::vector<CapturedKey> keys;
    };
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();

    bool recording_ = false;
    int recordMacro_ = 0;
    int recordCount_ = 0;
    int downCount_ = 0;
    int upCount_ = 0;
    std::array<std::uint8_t, kMaxHeldKeys> held_{};
    int heldCount_ = 0;
    // Keys whose down was left out (no room among the held keys); their
    // repeats and their up are left out too. Indexed by virtual-key code.
    std::array<bool, 256> dropped_{};
    Clock::TimePoint lastEventTime_{};
};

}  // namespace tarvik
