// The action engine: a thread that picks up the button press the input
// reader latched and carries out the button's function on the host: a DPI
// step, the LED toggle, a key combination, a launch, the lock screen, the
// next configuration, or a macro.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/macro_store.h"
#include "core/program_events.h"
#include "device/button_event_latch.h"
#include "device/configuration_sender.h"
#include "engine/held_input.h"
#include "engine/macro_player.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "storage/configuration_store.h"

namespace tarvik {

// `ledState` after the LED toggle switched the LED off.
inline constexpr std::uint8_t kLedSwitchedOff = 3;

class ActionEngine {
  public:
    struct Services {
        ConfigurationStore& store;
        ConfigurationSender& sender;
        const MacroStore& macros;
        ButtonEventLatch& latch;
        // Everything the engine presses goes through the ledger.
        HeldInputLedger& input;
        Launcher& launcher;
        Clock& clock;
        ProgramEvents* events = nullptr;
        // The switch to the next configuration, a multi-step operation of
        // the program's owner; nothing happens without one.
        std::function<void()> nextConfiguration;
    };

    explicit ActionEngine(Services services);
    ~ActionEngine();
    ActionEngine(const ActionEngine&) = delete;
    ActionEngine& operator=(const ActionEngine&) = delete;

    // The thread runs a pass, then waits on the latch until a press or a
    // stop request arrives (no polling).
    void start();
    // Ends a running macro at once, wakes the thread and joins it.
    void stop();
    // Ends a running macro at once and lets the thread end, without waiting
    // for it: safe from any thread. stop() then joins it.
    void requestStop();

    // One pass of the loop: when a press is latched, the button whose event
    // code it is (if any) is carried out and `pending` cleared; then
    // `stopRequest` is cleared, in every pass.
    void runPass();

    // What a button does, by the configuration in memory: its DPI step as
    // last sent, else its macro, else its host function.
    void carryOutButton(int button);
    void dpiStep(int button);
    void toggleLed();
    // Macro m of the store, if it exists, in the current macro mode; then
    // whatever it left held down is released.
    void playMacro(int m);

    std::uint8_t ledState() const { return ledState_.load(); }
    // A button's function (a macro, a key combination) is being carried out.
    bool busy() const { return busy_.load(); }

  private:
    void pressCombination(std::uint8_t modifier, std::uint8_t key, bool pauseBetween);
    void redraw();
    void report(const HostChange& change);

    Services services_;
    std::atomic<bool> quit_{false};
    MacroPlayer player_;
    std::atomic<std::uint8_t> ledState_{0};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

}  // namespace tarvik
