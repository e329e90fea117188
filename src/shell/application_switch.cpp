#include "shell/application_switch.h"

#include <utility>

namespace tarvik {

void ApplicationSwitch::setBindings(ApplicationBindings bindings) {
    bindings_ = std::move(bindings);
    // The program in front may have gained or lost its binding; its focus
    // has already lasted, so the next decision settles it.
    unsettled_ = true;
}

void ApplicationSwitch::focusChanged(const FocusedProgram& program, TimePoint now) {
    if (program.processId != 0 && program.processId == ownProcessId_) {
        return;
    }
    if (program == front_) {
        return;  // the same program reported again: its time keeps running
    }
    front_ = program;
    frontSince_ = now;
    unsettled_ = true;
}

void ApplicationSwitch::userChoseConfiguration() {
    inForce_.reset();
}

ApplicationSwitch::Decision ApplicationSwitch::decide(TimePoint now, bool busy) {
    Decision decision;
    if (!unsettled_) {
        return decision;
    }
    if (now - frontSince_ < kFocusSettleTime) {
        decision.askAgainAt = frontSince_ + kFocusSettleTime;
        return decision;
    }
    if (busy) {
        decision.askAgainAt = now + kBusyRetryTime;
        return decision;
    }
    unsettled_ = false;
    std::optional<ApplicationConfiguration> wanted;
    if (const ApplicationBinding* binding = bindings_.find(front_.executable, front_.windowClass)) {
        wanted = ApplicationConfiguration{binding->configuration, binding->program};
    }
    if (wanted == inForce_) {
        return decision;
    }
    inForce_ = wanted;
    if (wanted) {
        decision.action = Decision::Action::PutInForce;
        decision.target = *wanted;
    } else {
        decision.action = Decision::Action::BackToUser;
    }
    return decision;
}

}  // namespace tarvik
