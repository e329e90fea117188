// The hand-over of one button press from the input reader to the action
// engine: `pending`, `eventCode` and `stopRequest`, atomics with release and
// acquire order. The reader writes `eventCode` before it sets `pending`; the
// engine reads `eventCode` only after it has seen `pending` set, and is the
// only one to clear `pending` and `stopRequest`.
//
// Instead of polling, the engine waits until `pending` or `stopRequest` is
// set; every store of the reader wakes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarvik {

class ButtonEventLatch {
  public:
    // Reader side.
    // Latches a press when nothing is pending: stores the code, then sets
    // `pending`. False (and nothing stored) while an event is pending.
    bool latchPress(std::uint8_t eventCode);
    void requestStop();

    // Engine side.
    bool pending() const { return pending_.load(std::memory_order_acquire) != 0; }
    // Valid once pending() was seen true.
    std::uint8_t eventCode() const { return eventCode_.load(std::memory_order_acquire); }
    bool stopRequested() const { return stopRequest_.load(std::memory_order_acquire) != 0; }
    // The latched event has been carried out.
    void finishEvent() { pending_.store(0, std::memory_order_release); }
    void clearStopRequest() { stopRequest_.store(0, std::memory_order_release); }
    // Start-up: `pending` and `stopRequest` to 0.
    void clear();
    // Presses latched since the start, for checks of the hand-over.
    std::uint64_t latchedCount() const { return latched_.load(std::memory_order_acquire); }

    // Blocks until `pending` or `stopRequest` is set, or wake() was called
    // after `quit` became true.
    void waitForSignal(const std::atomic<bool>& quit);
    // Wakes waitForSignal, so that it can look at its `quit` flag.
    void wake();

  private:
    std::atomic<std::int32_t> pending_{0};
    std::atomic<std::uint8_t> eventCode_{0};
    std::atomic<std::int32_t> stopRequest_{0};
    std::atomic<std::uint64_t> latched_{0};
    std::mutex mutex_;
    std::condition_variable signal_;
};

}  // namespace tarvik
