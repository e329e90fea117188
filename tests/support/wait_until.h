// Waiting in tests for something another thread does, without asserting a
// time: the timeout only keeps a broken test from hanging.
#pragma once

#include <chrono>
#include <thread>

namespace tarvik {

template <typename Condition>
bool waitUntil(Condition condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace tarvik
