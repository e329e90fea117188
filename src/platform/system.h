// The platform's own services, one backend per platform (linux/, windows/).
// Code above the platform layer receives these as interfaces; only main()
// functions call the factories.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/desktop_settings.h"
#include "platform/focus_source.h"
#include "platform/hid_backend.h"
#include "platform/input_synth.h"
#include "platform/keyboard_capture.h"
#include "platform/keyboard_layout.h"
#include "platform/launcher.h"
#include "platform/owner_channel.h"

namespace tarvik {

std::unique_ptr<HidBackend> makeSystemHidBackend();
// The virtual mouse program listening at `address`; nothing (and `error`
// says why) when it cannot be reached.
std::unique_ptr<HidBackend> connectVirtualMouse(const std::string& address, std::string& error);
std::unique_ptr<InputSynth> makeSystemInputSynth();
// The recorder's keyboard capture; `clock` times the keys and must outlive it.
std::unique_ptr<KeyboardCapture> makeSystemKeyboardCapture(const Clock& clock);
// The keyboard layout in force (Linux: the X server's, else the one the
// environment or the system's keyboard file names, else US); nothing when
// no keymap can be had at all.
std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout();
std::unique_ptr<DesktopSettings> makeSystemDesktopSettings();
std::unique_ptr<Launcher> makeSystemLauncher();
std::unique_ptr<Clock> makeSteadyClock();
// What tells the program in front; one whose kind() is empty when this
// desktop offers none.
std::unique_ptr<FocusSource> makeSystemFocusSource();
// makeSystemOwnerChannel() is declared with its interface.

}  // namespace tarvik
