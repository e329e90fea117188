#include "app/window_start/mouse_wait.h"

namespace tarvik {

MouseWait::Step MouseWait::connectAtStart(ShellResult& result) {
    result = shell_.connect(true);
    if (result) {
        step_ = Step::Working;
    } else if (hidden_) {
        wait();
    } else {
        step_ = Step::End;
    }
    return step_;
}

MouseWait::Step MouseWait::mouseRemoved() {
    if (step_ != Step::Working) {
        return step_;
    }
    if (!hidden_) {
        step_ = Step::End;
        return step_;
    }
    shell_.releaseAfterRemoval();
    wait();
    return step_;
}

MouseWait::Step MouseWait::mouseArrived(ShellResult& sent) {
    if (step_ != Step::Waiting) {
        return step_;
    }
    // A mouse the user may not open yet (udev still setting its node's
    // permissions) is looked for again at its next notice.
    sent = shell_.connection(true);
    if (!sent) {
        return step_;
    }
    step_ = Step::Working;
    shell_.setWaitingForMouse(false);
    sent = shell_.resumeAfterArrival();
    return step_;
}

void MouseWait::wait() {
    step_ = Step::Waiting;
    shell_.setWaitingForMouse(true);
}

}  // namespace tarvik
