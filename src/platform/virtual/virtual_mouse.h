// The mouse in-process: a HidBackend that lists the mouse's two vendor
// collections (and any other devices a test adds), records every feature
// report, and delivers the input reports a test or demo sends it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/mouse_identity.h"
#include "platform/hid_backend.h"

namespace tarvik {

class VirtualMouse : public HidBackend {
  public:
    struct Options {
        std::size_t inputReportLength = kDefaultInputReportLength;
        std::size_t featureReportLength = kDefaultFeatureReportLength;
        // Collections of other devices listed before the mouse's.
        std::vector<HidCollectionInfo> otherDevices;
        // Whether the mouse is plugged in at the start.
        bool plugged = true;
        // Opens of the mouse's read or write collection fail for this
        // reason, as for a mouse the user may not open or another program holds.
        std::optional<HidProblemReason> refuseReads;
        std::optional<HidProblemReason> refuseWrites;
        // What enumerate() could not read, told by lastEnumerationProblems().
        std::vector<HidProblem> unreadableDevices;
    };

    VirtualMouse();
    explicit VirtualMouse(Options options);
    ~VirtualMouse() override;

    static constexpr const char* kPath = "virtual://tarvik-mouse";

    // HidBackend
    std::vector<HidCollectionInfo> enumerate() override;
    std::vector<HidProblem> lastEnumerationProblems() const override;
    std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection, HidAccess access,
                                        HidProblem* problem) override;
    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override;

    // What the mouse does. A reader that does not read loses the reports
    // beyond kMaxWaitingInputReports, as a reader of a real device does.
    void press(int button);  // 06, F0 + the button's key number
    void release();          // 06 00 (also the activation report)
    void sendInputReport(std::vector<std::uint8_t> report);
    void unplug();
    void plug();
    // Opens are no longer refused: what udev's change of a new node's
    // permissions looks like. Told as an arrival when `told`, as the node
    // watch of a system may tell it or not.
    void permitOpens(bool told = true);

    // Every feature report received, in order of arrival.
    std::vector<std::vector<std::uint8_t>> featureReports() const;
    void clearFeatureReports();
    // Waits until at least `count` feature reports arrived (or the timeout).
    bool waitForFeatureReports(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    struct Shared;
    class Connection;
    class Watch;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tarvik
