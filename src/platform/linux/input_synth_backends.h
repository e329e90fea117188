// The Linux ways of synthesising input, tried in this order by
// makeSystemInputSynth: a uinput device, then XTest on the X display, then
// nothing (with a message saying what is missing).
#pragma once

#include <memory>
#include <string>

#include "platform/input_synth.h"
#include "platform/keyboard_layout.h"

namespace tarvik {

// A virtual keyboard with left, right and middle buttons, created through
// `devicePath` (normally /dev/uinput). Nothing, and `error` says why, when
// the device cannot be created. Character keys are pressed where `layout`
// puts their characters; without one, at their US positions.
std::unique_ptr<InputSynth> makeUinputSynth(const std::string& devicePath, std::string& error,
                                            std::unique_ptr<KeyboardLayout> layout = nullptr);

// Fake key and button events on the X display `displayName` (empty: the one
// DISPLAY names). Nothing, and `error` says why, without a display or XTEST.
std::unique_ptr<InputSynth> makeXTestSynth(const std::string& displayName, std::string& error);

// Synthesises nothing; available() is false and problem() is `problem`.
std::unique_ptr<InputSynth> makeUnavailableInputSynth(std::string problem);

}  // namespace tarvik
