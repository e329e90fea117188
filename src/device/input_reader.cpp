#include "device/input_reader.h"

#include "core/mouse_identity.h"

namespace tarvik {

InputReader::InputReader(HidLink& link, DriverState& driver, ButtonEventLatch& latch, Hooks hooks)
    : link_(link), driver_(driver), latch_(latch), hooks_(std::move(hooks)) {}

InputReader::~InputReader() {
    stop();
}

void InputReader::start() {
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
}

void InputReader::stop() {
    if (thread_.joinable()) {
        link_.stopReading();
        thread_.join();
    }
}

void InputReader::run() {
    std::uint64_t generation = 0;
    while (auto connection = link_.waitForReadConnection(generation)) {
        while (auto report = connection->readInputReport()) {
            handleReport(*report);
        }
    }
}

void InputReader::handleReport(std::span<const std::uint8_t> report) {
    // Only bytes 0 and 1 mean something; anything shorter is no report.
    if (report.size() < 2) {
        return;
    }
    const std::uint8_t code = report[1];
    if (code >= kFirstPressEventCode) {
        buttonHeld_ = true;
    } else if (code == kReleaseEventCode) {
        buttonHeld_ = false;
    }
    if (driver_.driverWorking.load()) {
        const auto macroMode = [&] { return hooks_.macroMode ? hooks_.macroMode() : 0; };
        if (code >= kFirstPressEventCode) {
            // A press while one is being carried out is not queued; with
            // macro mode 0 it stops the running macro.
            if (!latch_.latchPress(code) && macroMode() == 0) {
                latch_.requestStop();
            }
        } else if (code == kReleaseEventCode) {
            if (macroMode() % 2 != 0) {
                latch_.requestStop();
            }
        }
        return;
    }
    if (report[0] == kInputReportId && code == kReleaseEventCode) {
        driver_.driverWorking = true;
        driver_.blinkStarted = false;
        driver_.activationPromptVisible = false;
        if (hooks_.activated) {
            hooks_.activated();
        }
    }
}

}  // namespace tarvik
