// What the lower layers tell the program's owner (the window or the headless
// driver): one neutral interface, so that storage, the device link and the
// engine never call anything named after a window. Calls may come from any
// thread: the reader's, the engine's, the backend's notice thread.
#pragma once

namespace tarvik {

// What a host function of the mouse put in force: a DPI step, the LED toggle
// or the switch to the next configuration.
struct HostChange {
    enum class Kind { DpiLevel, Led, Configuration };
    Kind kind = Kind::DpiLevel;
    // DPI level: the level, 1..4; LED: 1 lit, 0 switched off; configuration: 1..5.
    int value = 0;
    int dpi = 0;  // DPI level: the DPI it stands for
};

class ProgramEvents {
  public:
    virtual ~ProgramEvents() = default;
    // What the window shows has changed.
    virtual void redraw() {}
    // The driver began to wait for the activation report, or began to work;
    // also at the end of every send step, whatever state it left.
    virtual void driverStateChanged() {}
    // The mouse was unplugged: the owner ends at once, or (started at login)
    // releases what it holds and waits for the mouse again.
    virtual void mouseRemoved() {}
    // The mouse was plugged in while none was connected, and found again.
    virtual void mouseArrived() {}
    // A button of the mouse changed the DPI level, the LED or the configuration.
    virtual void hostChanged(const HostChange&) {}
};

}  // namespace tarvik
