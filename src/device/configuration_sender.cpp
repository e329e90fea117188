#include "device/configuration_sender.h"

#include <algorithm>

#include "core/button_function.h"
#include "core/configuration_rules.h"
#include "core/feature_reports.h"

namespace tarvik {

ConfigurationSender::ConfigurationSender(ConfigurationStore& store, HidLink& link,
                                         DriverState& driver, DesktopSettings* desktop,
                                         ProgramEvents* events)
    : store_(store), link_(link), driver_(driver), desktop_(desktop), events_(events) {}

bool ConfigurationSender::send(const std::vector<std::uint8_t>& report, SendResult& result) {
    const bool sent = link_.sendFeatureReport(report);
    ++(sent ? result.reportsSent : result.reportsFailed);
    return sent;
}

SendResult ConfigurationSender::sendConfiguration(const ConfigurationLock& held) {
    (void)held;  // the caller's proof that the operation holds the lock
    SendResult result;
    DeviceState& state = store_.state();
    DeviceSettings& settings = state.settings;
    keepLeftClick(settings);

    driver_.driverWorking = true;
    result.settingsFileWritten = store_.storeCurConfigAndLastSent();

    const std::size_t length = link_.featureReportLength();
    const bool writable = link_.writeConnectionValid();
    for (int button = 1; button <= kButtonCount; ++button) {
        const std::int32_t code = settings.buttonFunction[button - 1];
        const ButtonFunctionInfo info = buttonFunctionInfo(code);
        state.dpiStep[button - 1] = info.dpiStep;
        // A code without a device value (only a file can hold one) is not
        // written and does not wait for activation.
        const auto report = buttonFunctionReport(button, code, length);
        if (!report) {
            continue;
        }
        if (writable) {
            send(*report, result);
        }
        if (info.deviceValue == HostFunction && driver_.driverWorking.load()) {
            driver_.driverWorking = false;
            driver_.activationPromptVisible = true;
            driver_.activationButton = button;
            if (!driver_.blinkStarted.load()) {
                // The window starts its blink on the state change that ends
                // this step.
                driver_.blinkStarted = true;
                driver_.blinkRunning = true;
            }
        }
    }

    send(wheelStatusReport(settings.wheelStatus, length), result);

    state.activeDpiValue = settings.dpiValue;
    state.activeLedMode = settings.ledMode;
    send(activeDpiLevelReport(state, length), result);

    if (events_) {
        events_->redraw();
    }

    if (desktop_) {
        if (desktop_->pointerSpeed()) {
            desktop_->setPointerSpeed(pointerSpeedSetting(settings.pointerSpeed));
        }
        if (desktop_->wheelScrollLines()) {
            desktop_->setWheelScrollLines(wheelScrollLines(settings.wheelSpeed));
        }
        pointerSpeedLimit_ = desktop_->pointerSpeedLimit();
        wheelScrollLinesLimit_ = desktop_->wheelScrollLinesLimit();
    }

    send(fireTimeReport(settings.fireTime, length), result);

    result.settingsFileWritten = store_.storeCurrentConfiguration() && result.settingsFileWritten;
    if (events_) {
        events_->driverStateChanged();
    }
    return result;
}

DesktopLimits ConfigurationSender::desktopLimits() const {
    return {pointerSpeedLimit_.load(), wheelScrollLinesLimit_.load()};
}

bool ConfigurationSender::sendDpiLevel(std::int32_t level, std::uint8_t dpiValue,
                                       std::uint8_t ledNibble) {
    return link_.sendFeatureReport(
        dpiLevelReport(level, dpiValue, ledNibble, link_.featureReportLength()));
}

bool ConfigurationSender::sendShutdown() {
    if (!link_.writeConnectionValid()) {
        return false;
    }
    return link_.sendFeatureReport(shutdownReport(link_.featureReportLength()));
}

}  // namespace tarvik
