// The connection to the mouse over a HidBackend: discovery of its two vendor
// collections, the write connection for feature reports, the read connection
// for the input reader, and the mouse's arrival and removal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid_backend.h"

namespace tarvik {

class HidLink {
  public:
    explicit HidLink(HidBackend& backend);
    ~HidLink();
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    // Looks at the collections the backend lists, in order. Collections of
    // other devices are looked at and ignored. The first read collection
    // (usage page FF00, usage 1) and the first write collection (FF01, 1) of
    // the mouse are opened; discovery stops once both were found. Connections
    // of an earlier discovery are closed first. Returns connected(): whether
    // any collection of the mouse was seen. A collection that cannot be
    // opened leaves its connection missing, which readers and writers test.
    bool discover();

    // Starts arrival and removal notices. On an arrival while not connected,
    // or while an open of the mouse's collections is refused (udev may not
    // have set the node's permissions yet), the mouse is looked for again. On the removal of the
    // mouse's path (letter case ignored) connected() becomes false and `onRemoval` runs, on the
    // backend's thread; `onArrival` runs there when an arrival's discovery found the mouse.
    void watchChanges(std::function<void()> onRemoval, std::function<void()> onArrival = {});
    void handleChange(HidChange change, const std::string& path);

    bool connected() const { return connected_.load(); }
    // The path of the last collection of the mouse that discovery looked at.
    std::string devicePath() const;

    // Feature reports. "Valid" is the state of the write connection, not of
    // the mouse: an unplugged mouse makes the sends fail, silently.
    bool writeConnectionValid() const;
    std::size_t featureReportLength() const;
    bool sendFeatureReport(std::span<const std::uint8_t> report);

    bool readConnectionValid() const;

    // Why the last discovery left the read or the write connection missing,
    // while it saw the mouse: the backend's reason when the open failed, "no
    // such device" when the mouse lists no such collection. Nothing when the
    // connection is open or no mouse was seen.
    std::optional<HidProblem> readProblem() const;
    std::optional<HidProblem> writeProblem() const;
    // The devices the last discovery could not look at; one of them may be
    // the mouse.
    std::vector<HidProblem> enumerationProblems() const;

    // Input reports. Blocks until there is a read connection newer than
    // `generation` (0 before the first), sets `generation` to it and returns
    // it; nothing once stopReading() was called.
    std::shared_ptr<HidConnection> waitForReadConnection(std::uint64_t& generation);
    // Wakes the reader and makes every later wait and read return nothing.
    void stopReading();

  private:
    struct WatchGuard;
    bool isMousePath(const std::string& path) const;
    bool openRefused() const;

    HidBackend& backend_;
    mutable std::mutex mutex_;
    std::condition_variable readConnectionChanged_;
    std::atomic<bool> connected_{false};
    std::string devicePath_;
    std::vector<std::string> mousePaths_;
    std::shared_ptr<HidConnection> readConnection_;
    std::shared_ptr<HidConnection> writeConnection_;
    std::size_t featureReportLength_ = 0;
    std::optional<HidProblem> readProblem_;
    std::optional<HidProblem> writeProblem_;
    bool openRefused_ = false;
    std::vector<HidProblem> enumerationProblems_;
    std::uint64_t readGeneration_ = 0;
    bool stopped_ = false;

    std::function<void()> onRemoval_;
    std::function<void()> onArrival_;
    std::shared_ptr<WatchGuard> watchGuard_;
    std::unique_ptr<HidWatch> watch_;
};

}  // namespace tarvik
