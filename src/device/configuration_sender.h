// Writing configurations into the mouse: the send step, which writes the
// whole current configuration and applies its desktop settings, and the two
// single reports the engine and the close sequence send.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/configuration_rules.h"  // keepLeftClick, which the send step applies
#include "core/program_events.h"
#include "device/driver_state.h"
#include "device/hid_link.h"
#include "platform/desktop_settings.h"
#include "storage/configuration_store.h"

namespace tarvik {

// What a send step achieved. The send step goes on through every failure, as
// the mouse and the desktop settings may simply be gone; callers that report
// to a person look here.
struct SendResult {
    bool settingsFileWritten = true;
    int reportsSent = 0;
    int reportsFailed = 0;
};

class ConfigurationSender {
  public:
    // `desktop` and `events` may be null.
    ConfigurationSender(ConfigurationStore& store, HidLink& link, DriverState& driver,
                        DesktopSettings* desktop, ProgramEvents* events);

    // The send step, inside an operation that holds the store's lock, in
    // this order: keep a left
    // click; driver working; CurConfig and "Config6" into the settings file;
    // the eight button reports (recording each button's DPI step, and
    // waiting for activation at the first host-function button); wheel
    // status; the active DPI values and LED mode, then their report; redraw;
    // pointer speed and wheel lines; fire time; "Config" + CurConfig. Two
    // replacements of the settings file in all. Ends with
    // driverStateChanged().
    SendResult sendConfiguration(const ConfigurationLock& held);
    // The send step as an operation of its own.
    SendResult sendConfiguration() { return sendConfiguration(store_.lock()); }

    // One DPI-level-and-LED report.
    bool sendDpiLevel(std::int32_t level, std::uint8_t dpiValue, std::uint8_t ledNibble);
    // The shutdown report, when there is a write connection.
    bool sendShutdown();
    // What the last send step could not apply of the desktop settings.
    DesktopLimits desktopLimits() const;

  private:
    bool send(const std::vector<std::uint8_t>& report, SendResult& result);

    ConfigurationStore& store_;
    HidLink& link_;
    DriverState& driver_;
    DesktopSettings* desktop_;
    ProgramEvents* events_;
    // Written by the send step on either thread, read by the window's paint.
    std::atomic<DesktopLimit> pointerSpeedLimit_{DesktopLimit::NoLimit};
    std::atomic<DesktopLimit> wheelScrollLinesLimit_{DesktopLimit::NoLimit};
};

}  // namespace tarvik
