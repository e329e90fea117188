#include "platform/linux/own_xtest_keys.h"

#include <algorithm>

namespace tarvik {

void OwnXTestKeys::watch(bool on) {
    const std::lock_guard lock(mutex_);
    watching_ = on;
    notes_.clear();
}

void OwnXTestKeys::sent(unsigned int keycode, bool down, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (!watching_) {
        return;
    }
    forgetOld(now);
    notes_.push_back({keycode, down, now});
}

bool OwnXTestKeys::takeOwn(unsigned int keycode, bool down, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    forgetOld(now);
    const auto note = std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) {
        return n.keycode == keycode && n.down == down;
    });
    if (note == notes_.end()) {
        return false;
    }
    notes_.erase(note);
    return true;
}

void OwnXTestKeys::forgetOld(Clock::time_point now) {
    while (!notes_.empty() && now - notes_.front().when > kNoteLife) {
        notes_.pop_front();
    }
}

OwnXTestKeys& ownXTestKeys() {
    static OwnXTestKeys keys;
    return keys;
}

}  // namespace tarvik
