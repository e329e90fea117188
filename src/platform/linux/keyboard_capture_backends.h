// The Linux ways of capturing the keyboard for the recorder, tried in this
// order by makeSystemKeyboardCapture: a grab of the keyboard event devices
// (evdev), then a grab of the X keyboard, then none (the front end records
// the keys typed into its own window).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard_capture.h"
#include "platform/keyboard_layout.h"
#include "platform/linux/own_input_device.h"

namespace tarvik {

// One opened keyboard event device, as the evdev capture uses it.
class EvdevKeyboard {
  public:
    virtual ~EvdevKeyboard() = default;
    // Non-blocking; reads give whole `struct input_event` records.
    virtual int fd() const = 0;
    // Whether any key or button of the device is down now (EVIOCGKEY).
    virtual bool anyKeyDown() = 0;
    // Takes the device's events away from everybody else (EVIOCGRAB), and
    // gives them back.
    virtual bool grab() = 0;
    virtual void ungrab() = 0;
    // True when the events carry CLOCK_MONOTONIC times (EVIOCSCLOCKID took).
    virtual bool monotonicTimes() const = 0;
    virtual std::string name() const = 0;
};

// Opens the keyboards to grab for one recording; none, and `problem` says
// why, when there are none.
using EvdevKeyboardOpener =
    std::function<std::vector<std::unique_ptr<EvdevKeyboard>>(std::string& problem)>;

// The devices named event* in `folder` (normally /dev/input) that can be read
// and look like keyboards.
std::vector<std::unique_ptr<EvdevKeyboard>> openEvdevKeyboards(const std::string& folder,
                                                               std::string& problem);

// A keyboard reports key events and has the letter keys (EVIOCGBIT bits of
// the event types and of the keys; bit n is bit n % 8 of byte n / 8). Mice,
// power buttons and the media keys of a headset are not keyboards.
bool isKeyboardDevice(std::span<const std::uint8_t> eventTypeBits,
                      std::span<const std::uint8_t> keyBits);

// The keyboards a recording takes: every keyboard but this program's own
// virtual one, whose keys are the macros it plays.
bool isRecordableKeyboard(std::span<const std::uint8_t> eventTypeBits,
                          std::span<const std::uint8_t> keyBits,
                          const InputDeviceIdentity& identity);

// Whether the key state (EVIOCGKEY bits) holds any key that is down.
bool anyKeyDownIn(std::span<const std::uint8_t> keyStateBits);

// The key of one evdev event: EV_KEY with value 1 (down), 2 (auto-repeat,
// another down) or 0 (up), named as `layout` says (without one, by its US
// position in the key table). Nothing for other events and unnamed keys.
std::optional<CapturedKey> capturedKeyOfEvent(std::uint16_t type, std::uint16_t code,
                                              std::int32_t value, Clock::TimePoint when,
                                              KeyboardLayout* layout = nullptr);

// When an event stamped `eventTime` on CLOCK_MONOTONIC was struck, on `clock`
// whose time is `clockNow` while CLOCK_MONOTONIC reads `monotonicNow`. A stamp
// from the future counts as now.
Clock::TimePoint strikeTime(std::chrono::nanoseconds eventTime,
                            std::chrono::nanoseconds monotonicNow, Clock::TimePoint clockNow);

// Grabs the keyboards that `open` gives for each recording; names the keys
// by `layout` (without one, by their US positions).
std::unique_ptr<KeyboardCapture> makeEvdevKeyboardCapture(
    EvdevKeyboardOpener open, const Clock& clock, std::unique_ptr<KeyboardLayout> layout = nullptr);

// Grabs the keyboard of the X display `displayName` (empty: the one DISPLAY
// names); names the keys by `layout` (without one, by the first group's
// keysyms).
std::unique_ptr<KeyboardCapture> makeX11KeyboardCapture(
    std::string displayName, const Clock& clock, std::unique_ptr<KeyboardLayout> layout = nullptr);

// Captures nothing: start() fails with `problem`; reach() is OwnWindow.
std::unique_ptr<KeyboardCapture> makeUnavailableKeyboardCapture(std::string problem);

}  // namespace tarvik
