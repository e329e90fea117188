// Whether the host side works or waits for the activation report, and the
// state of the activation prompt the window shows meanwhile. Written by the
// send step, the input reader and the blink thread; read by the window.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvik {

struct DriverState {
    // true: button events are latched; false: waiting for the activation report.
    std::atomic<bool> driverWorking{true};
    // The button (1..8) the user is asked to click.
    std::atomic<std::int32_t> activationButton{0};
    // Whether the prompt shows the button number (the blink toggles it).
    std::atomic<bool> activationPromptVisible{false};
    // A blink has been started for the current wait.
    std::atomic<bool> blinkStarted{false};
    // A blink thread is running.
    std::atomic<bool> blinkRunning{false};
};

}  // namespace tarvik
