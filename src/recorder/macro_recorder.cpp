#include "recorder/macro_recorder.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarvik {

MacroRecorder::MacroRecorder(MacroStore& store, KeyboardCapture& capture, Post post)
    : store_(store), capture_(capture), post_(std::move(post)) {}

MacroRecorder::~MacroRecorder() {
    endRecording();
}

bool MacroRecorder::start(int macro, std::string_view name) {
    if (recording_ || macro < 0 || macro >= store_.count()) {
        return false;
    }
    const std::uint64_t session = ++sessions_;
    const std::weak_ptr<std::uint64_t> current = session_;
    auto deliver = [this, post = post_, current, session, inbox = inbox_](const CapturedKey& key) {
        {
            const std::lock_guard lock(inbox->mutex);
            inbox->keys.push_back(key);
        }
        post([this, current, session] {
            // Run on the window thread: the recorder is still there and the
            // recording these keys belong to runs.
            const auto running = current.lock();
            if (running && *running == session) {
                takeKeys();
            }
        });
    };
    *session_ = session;
    {
        const std::lock_guard lock(inbox_->mutex);
        inbox_->keys.clear();
    }
    if (!capture_.start(std::move(deliver))) {
        *session_ = 0;
        return false;
    }
    if (!store_.prepareRecording(macro, name)) {
        *session_ = 0;
        capture_.stop();
        return false;
    }
    recording_ = true;
    recordMacro_ = macro;
    recordCount_ = 0;
    downCount_ = 0;
    upCount_ = 0;
    held_ = {};
    heldCount_ = 0;
    dropped_ = {};
    lastEventTime_ = {};
    store_.setRecording(true);
    return true;
}

void MacroRecorder::endRecording() {
    if (!recording_) {
        return;
    }
    capture_.stop();
    // Keys typed before the stop still count, whether or not the window
    // thread had come to them.
    takeKeys();
    *session_ = 0;
    recording_ = false;
    store_.setEventCount(recordMacro_, recordCount_);
    store_.setRecording(false);
}

bool MacroRecorder::isHeld(std::uint8_t key) const {
    const auto end = held_.begin() + heldCount_;
    return std::find(held_.begin(), end, key) != end;
}

void MacroRecorder::removeHeld(std::uint8_t key) {
    const auto end = held_.begin() + heldCount_;
    const auto at = std::find(held_.begin(), end, key);
    if (at != end) {
        std::move(at + 1, end, at);
        --heldCount_;
        held_[static_cast<std::size_t>(heldCount_)] = 0;
    }
}

void MacroRecorder::takeKeys() {
    std::vector<CapturedKey> keys;
    {
        const std::lock_guard lock(inbox_->mutex);
        keys.swap(inbox_->keys);
    }
    for (const CapturedKey& key : keys) {
        keyArrived(key);
    }
}

void MacroRecorder::keyArrived(const CapturedKey& key) {
    if (!recording_ || recordCount_ >= kMaxRecordedEvents) {
        return;
    }
    const std::uint8_t code = key.virtualKey;
    if (key.down) {
        // A held key repeats its down: only the first one counts.
        if (isHeld(code) || dropped_[code] || downCount_ >= kMaxRecordedDowns) {
            return;
        }
        if (heldCount_ >= kMaxHeldKeys) {
            dropped_[code] = true;
            return;
        }
        held_[static_cast<std::size_t>(heldCount_++)] = code;
        ++downCount_;
    } else {
        if (dropped_[code]) {
            dropped_[code] = false;
            return;
        }
        // Keys held before the recording began give nothing on release.
        if (!isHeld(code)) {
            return;
        }
        removeHeld(code);
        ++upCount_;
    }
    record(key);
}

void MacroRecorder::record(const CapturedKey& key) {
    const int k = recordCount_;
    std::uint16_t delay = 0;  // the first event's, until the second one comes
    if (k > 0) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(key.when - lastEventTime_)
                .count();
        const auto pause = std::clamp<std::int64_t>(elapsed, 0, 65535);
        store_.setEventDelay(recordMacro_, k - 1, static_cast<std::int32_t>(pause));
        delay = kLastRecordedDelay;
    }
    lastEventTime_ = key.when;
    store_.writeEvent(recordMacro_, k, {key.virtualKey, key.down ? kActionDown : kActionUp, delay});
    ++recordCount_;
    if (listener_ != nullptr) {
        listener_->eventRecorded(recordMacro_, k);
    }
}

}  // namespace tarvik
