// The input reader: a thread that reads the mouse's input reports one by one,
// hands presses to the action engine through the ButtonEventLatch, turns
// releases and further presses into stop requests for a running macro, and
// switches the driver to working on the activation report.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "device/button_event_latch.h"
#include "device/driver_state.h"
#include "device/hid_link.h"

namespace tarvik {

inline constexpr std::uint8_t kReleaseEventCode = 0x00;
inline constexpr std::uint8_t kFirstPressEventCode = 0xF1;

class InputReader {
  public:
    struct Hooks {
        // The current configuration's macro mode (0: repeat count, 1: while
        // held); asked only for releases and presses while one is pending.
        std::function<std::int32_t()> macroMode;
        // The activation report arrived: the driver works now (redraw).
        std::function<void()> activated;
    };

    InputReader(HidLink& link, DriverState& driver, ButtonEventLatch& latch, Hooks hooks);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The thread blocks in the backend's read: no polling. Before the mouse
    // is found, and after its read connection failed, it waits for the link
    // to open a new one.
    void start();
    // Wakes the thread (HidLink::stopReading) and joins it.
    void stop();

    // What one report does; the thread calls it for every report it reads.
    void handleReport(std::span<const std::uint8_t> report);
    // A button of the mouse is down: its press came, its release not yet.
    bool buttonHeld() const { return buttonHeld_.load(); }

  private:
    void run();

    HidLink& link_;
    DriverState& driver_;
    ButtonEventLatch& latch_;
    Hooks hooks_;
    std::atomic<bool> buttonHeld_{false};
    std::thread thread_;
};

}  // namespace tarvik
