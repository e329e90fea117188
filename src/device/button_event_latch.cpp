#include "device/button_event_latch.h"

namespace tarvik {

bool ButtonEventLatch::latchPress(std::uint8_t eventCode) {
    // Only the reader sets `pending`, so nothing can set it between the test
    // and the store.
    if (pending()) {
        return false;
    }
    eventCode_.store(eventCode, std::memory_order_relaxed);
    pending_.store(1, std::memory_order_release);
    latched_.fetch_add(1, std::memory_order_acq_rel);
    wake();
    return true;
}

void ButtonEventLatch::requestStop() {
    stopRequest_.store(1, std::memory_order_release);
    wake();
}

void ButtonEventLatch::clear() {
    pending_.store(0, std::memory_order_release);
    stopRequest_.store(0, std::memory_order_release);
}

void ButtonEventLatch::waitForSignal(const std::atomic<bool>& quit) {
    std::unique_lock lock(mutex_);
    signal_.wait(lock, [&] { return pending() || stopRequested() || quit.load(); });
}

void ButtonEventLatch::wake() {
    // Taking the mutex orders this wake after a waiter's test of the flags,
    // so no store is missed between the test and the wait.
    { std::lock_guard lock(mutex_); }
    signal_.notify_all();
}

}  // namespace tarvik
