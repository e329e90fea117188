// A keyboard capture that falls back to the program's own window: it tries
// the desktop-wide capture it wraps, and where that cannot start (a Wayland
// session, an X grab refused) it still starts, and records the keys the front
// end hands over from its own window instead (ownWindowKey).
//
// Threads: start, stop and ownWindowKey run on the window thread; the wrapped
// capture delivers on a thread of its own as before.
#pragma once

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard_capture.h"

namespace tarvik {

class OwnWindowFallbackCapture final : public KeyboardCapture {
  public:
    // `desktop` and `clock` outlive this capture. `ownWindowChanged` is told
    // when recording from the own window begins (true) and ends (false).
    OwnWindowFallbackCapture(KeyboardCapture& desktop, const Clock& clock,
                             std::function<void(bool)> ownWindowChanged = {});
    ~OwnWindowFallbackCapture() override;
    OwnWindowFallbackCapture(const OwnWindowFallbackCapture&) = delete;
    OwnWindowFallbackCapture& operator=(const OwnWindowFallbackCapture&) = delete;

    // Fails only when a capture already runs.
    bool start(std::function<void(const CapturedKey&)> deliver) override;
    void stop() override;
    // OwnWindow while the keys come from the own window, or when the wrapped
    // capture can reach no further.
    Reach reach() const override;
    // Why the desktop capture did not start (the own window took over), or
    // the wrapped capture's problem.
    std::string problem() const override;

    // Whether the keys of the own window are recorded now.
    bool ownWindowActive() const { return mode_ == Mode::OwnWindow; }
    // A key typed into the own window (a repeat is another down); timed by
    // the clock as it is handled. Nothing unless the own window records.
    void ownWindowKey(std::uint8_t virtualKey, bool down);

  private:
    enum class Mode { Stopped, Desktop, OwnWindow };

    KeyboardCapture& desktop_;
    const Clock& clock_;
    std::function<void(bool)> ownWindowChanged_;
    std::function<void(const CapturedKey&)> deliver_;
    std::string problem_;
    Mode mode_ = Mode::Stopped;
};

}  // namespace tarvik
