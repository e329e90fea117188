// The host side of the program without its window: the link to the mouse,
// the send step, the input reader and the action engine, brought up in the
// start-up order and ended by the close sequence. The window and the
// command-line driver both build on it.
#pragma once

#include "core/macro_store.h"
#include "device/button_event_latch.h"
#include "device/configuration_sender.h"
#include "device/driver_state.h"
#include "device/hid_link.h"
#include "device/input_reader.h"
#include "engine/action_engine.h"
#include "platform/clock.h"
#include "platform/desktop_settings.h"
#include "platform/hid_backend.h"
#include "platform/input_synth.h"
#include "platform/launcher.h"
#include "storage/configuration_store.h"

namespace tarvik {

// What the front end does when the driver's state changes. Calls come from
// the reader, the engine and the backend's threads.
class DriverHooks : public SendStepHooks {
  public:
    // The activation report arrived; the driver works (after a redraw).
    virtual void activated() {}
    // The mouse was unplugged: the program ends at once, without the close
    // sequence.
    virtual void removed() {}
};

class DriverSession {
  public:
    struct Services {
        HidBackend& hid;
        InputSynth& synth;
        Launcher& launcher;
        Clock& clock;
        DesktopSettings* desktop = nullptr;  // none: the desktop settings are left alone
    };

    // `hooks` may be null.
    DriverSession(ConfigurationStore& store, const MacroStore& macros, Services services,
                  DriverHooks* hooks);
    // Stops the threads (not the close sequence).
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // Start-up: clears the latch and starts the input reader, then the
    // engine. The reader waits for the mouse's read connection.
    void startThreads();
    // Finds the mouse and watches for its arrival and removal.
    bool connect();
    SendResult sendConfiguration() { return sender_.sendConfiguration(); }
    // Stops and joins the engine (ending a running macro) and the reader.
    void stopThreads();
    // The close sequence: the threads stop, the Alt key is released eight
    // times, the shutdown report goes out when there is a write connection,
    // and the desktop settings go back to what they were when the desktop
    // object was made.
    void close();

    HidLink& link() { return link_; }
    DriverState& driver() { return driver_; }
    ButtonEventLatch& latch() { return latch_; }
    ConfigurationSender& sender() { return sender_; }
    ActionEngine& engine() { return engine_; }
    InputReader& reader() { return reader_; }

  private:
    ConfigurationStore& store_;
    Services services_;
    DriverHooks* hooks_;
    HidLink link_;
    DriverState driver_;
    ButtonEventLatch latch_;
    ConfigurationSender sender_;
    InputReader reader_;
    ActionEngine engine_;
};

}  // namespace tarvik
