#include "platform/virtual/recording_input_synth.h"

#include "platform/key_table.h"

#include <cstdio>

namespace tarvik {

std::string describe(const SynthEvent& event) {
    char text[64];
    if (event.kind == SynthEvent::Kind::MouseButton) {
        static constexpr const char* kNames[] = {"left", "right", "middle"};
        std::snprintf(text, sizeof text, "%s %s", kNames[static_cast<int>(event.button)],
                      event.down ? "down" : "up");
    } else {
        const KeyStroke& s = event.stroke;
        std::snprintf(text, sizeof text, "key %d %s scan 0x%02x%s", s.virtualKey,
                      s.up ? "up" : "down", s.scanCode, s.extended ? " ext" : "");
    }
    return text;
}

void RecordingInputSynth::key(const KeyStroke& stroke) {
    SynthEvent event;
    event.kind = SynthEvent::Kind::Key;
    event.stroke = stroke;
    record(event);
}

void RecordingInputSynth::mouseButton(MouseButton button, bool down) {
    SynthEvent event;
    event.kind = SynthEvent::Kind::MouseButton;
    event.button = button;
    event.down = down;
    record(event);
}

std::uint16_t RecordingInputSynth::scanCodeOf(std::uint8_t virtualKey) const {
    return tarvik::scanCodeOf(virtualKey);
}

void RecordingInputSynth::record(SynthEvent event) {
    event.time = clock_ ? clock_->now() : std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    recorded_.notify_all();
}

std::vector<SynthEvent> RecordingInputSynth::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> RecordingInputSynth::descriptions() const {
    std::vector<std::string> lines;
    for (const SynthEvent& event : events()) {
        lines.push_back(describe(event));
    }
    return lines;
}

std::size_t RecordingInputSynth::eventCount() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void RecordingInputSynth::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool RecordingInputSynth::waitForEvents(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

}  // namespace tarvik
