#include "engine/action_engine.h"

#include <array>
#include <chrono>

#include "core/button_function.h"
#include "core/device_settings.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kVkControl = 17;
constexpr std::uint8_t kVkMenu = 18;  // Alt
constexpr std::uint8_t kVkF4 = 115;
constexpr std::uint8_t kVkVolumeMute = 173;
constexpr auto kCombinationPause = std::chrono::milliseconds(20);

struct KeyCombination {
    ButtonFunction function;
    std::uint8_t modifier;
    std::uint8_t key;
    bool pauseBetween;  // between the key's down and up
};

constexpr std::array<KeyCombination, 5> kKeyCombinations = {{
    {ButtonFunction::Copy, kVkControl, 'C', true},
    {ButtonFunction::Paste, kVkControl, 'V', true},
    {ButtonFunction::SelectAll, kVkControl, 'A', true},
    {ButtonFunction::Undo, kVkControl, 'Z', true},
    {ButtonFunction::CloseWindow, kVkMenu, kVkF4, false},
}};

struct Launch {
    ButtonFunction function;
    LaunchTarget target;
};

constexpr std::array<Launch, 3> kLaunches = {{
    {ButtonFunction::OpenComputer, LaunchTarget::ComputerFolder},
    {ButtonFunction::Calculator, LaunchTarget::Calculator},
    {ButtonFunction::CommandPrompt, LaunchTarget::Terminal},
}};

}  // namespace

ActionEngine::ActionEngine(Services services)
    : services_(std::move(services)),
      player_(services_.macros, services_.input, services_.clock, services_.latch, quit_) {}

ActionEngine::~ActionEngine() {
    stop();
}

void ActionEngine::start() {
    if (thread_.joinable()) {
        return;
    }
    quit_ = false;
    thread_ = std::thread([this] {
        while (!quit_.load()) {
            runPass();
            services_.latch.waitForSignal(quit_);
        }
    });
}

void ActionEngine::requestStop() {
    quit_ = true;
    services_.latch.wake();
}

void ActionEngine::stop() {
    if (!thread_.joinable()) {
        return;
    }
    requestStop();
    thread_.join();
}

void ActionEngine::runPass() {
    ButtonEventLatch& latch = services_.latch;
    if (latch.pending()) {
        if (const int button = buttonOfEventCode(latch.eventCode())) {
            busy_ = true;
            carryOutButton(button);
            busy_ = false;
        }
        latch.finishEvent();
    }
    latch.clearStopRequest();
}

void ActionEngine::redraw() {
    if (services_.events) {
        services_.events->redraw();
    }
}

void ActionEngine::report(const HostChange& change) {
    if (services_.events) {
        services_.events->hostChanged(change);
    }
}

void ActionEngine::carryOutButton(int button) {
    if (button < 1 || button > kButtonCount) {
        return;
    }
    std::int32_t code = 0;
    std::int32_t step = 0;
    {
        auto guard = services_.store.lock();
        const DeviceState& state = services_.store.state();
        code = state.settings.buttonFunction[button - 1];
        step = state.dpiStep[button - 1];
    }
    if (step != 0) {
        dpiStep(button);
        return;
    }
    if (const auto macro = macroIndexOf(code)) {
        playMacro(*macro);
        return;
    }
    const auto function = static_cast<ButtonFunction>(code);
    for (const KeyCombination& combination : kKeyCombinations) {
        if (combination.function == function) {
            pressCombination(combination.modifier, combination.key, combination.pauseBetween);
            return;
        }
    }
    for (const Launch& launch : kLaunches) {
        if (launch.function == function) {
            services_.launcher.launch(launch.target);
            return;
        }
    }
    switch (function) {
        case ButtonFunction::LedToggle:
            toggleLed();
            break;
        case ButtonFunction::VolumeMute:
            // Down and up, as the mute key of a keyboard sends it: a key-down
            // alone would leave the key held.
            services_.input.key({kVkVolumeMute, 0, false, false});
            services_.input.key({kVkVolumeMute, 0, true, false});
            break;
        case ButtonFunction::LockComputer:
            services_.launcher.lockScreen();
            break;
        case ButtonFunction::NextConfiguration:
            if (services_.nextConfiguration) {
                services_.nextConfiguration();
            }
            break;
        default:
            break;  // carried out by the mouse, or no function at all
    }
}

void ActionEngine::pressCombination(std::uint8_t modifier, std::uint8_t key, bool pauseBetween) {
    InputSynth& synth = services_.input;
    const std::uint16_t scan = synth.scanCodeOf(key);
    synth.key({modifier, 0, false, false});
    synth.key({key, scan, false, false});
    if (pauseBetween) {
        services_.clock.sleepUntil(services_.clock.now() + kCombinationPause);
    }
    synth.key({key, scan, true, false});
    synth.key({modifier, 0, true, false});
}

void ActionEngine::dpiStep(int button) {
    ConfigurationStore& store = services_.store;
    auto guard = store.lock();
    DeviceState& state = store.state();
    DeviceSettings& settings = state.settings;
    settings.dpiLevel =
        dpiStepTarget(settings.dpiLevel, state.dpiStep[button - 1], settings.dpiEnabled);
    const std::int32_t level = settings.dpiLevel;
    const std::uint8_t value =
        (level >= 0 && level < kDpiLevelCount) ? state.activeDpiValue[level] : 0;
    const std::uint8_t led =
        ledState_.load() == kLedSwitchedOff ? kLedSwitchedOff : state.activeLedMode;
    services_.sender.sendDpiLevel(level, value, led);
    redraw();
    // Told before the file is written: the mouse has the level already.
    report({HostChange::Kind::DpiLevel, level + 1, dpiNumber(value)});
    store.storeDpiLevel();
}

void ActionEngine::toggleLed() {
    ConfigurationStore& store = services_.store;
    auto guard = store.lock();
    const DeviceState& state = store.state();
    const std::uint8_t led =
        ledState_.load() != kLedSwitchedOff ? kLedSwitchedOff : state.activeLedMode;
    ledState_ = led;
    const std::int32_t level = state.settings.dpiLevel;
    const std::uint8_t value =
        (level >= 0 && level < kDpiLevelCount) ? state.activeDpiValue[level] : 0;
    services_.sender.sendDpiLevel(level, value, led);
    redraw();
    report({HostChange::Kind::Led, led == kLedSwitchedOff ? 0 : 1, 0});
}

void ActionEngine::playMacro(int m) {
    std::int32_t macroMode = 0;
    {
        auto guard = services_.store.lock();
        macroMode = services_.store.state().settings.macroMode;
    }
    player_.play(m, macroMode);
    services_.input.releaseAll();
}

}  // namespace tarvik
