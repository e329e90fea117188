// HID devices as the program needs them: a list of top-level collections,
// feature reports out, input reports in, and arrival/removal notices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// One top-level collection of a HID device. On Windows every collection has
// its own path; on Linux the collections of one hidraw node share its path
// and are told apart by `collection`.
struct HidCollectionInfo {
    std::string path;
    int collection = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Report lengths including the report ID byte, 0 when the collection has
    // no report of that kind.
    std::size_t inputReportLength = 0;
    std::size_t featureReportLength = 0;

    bool operator==(const HidCollectionInfo&) const = default;
};

enum class HidAccess { Read, Write };

// Why a device could not be opened or read, so that the user can be told
// what to do about it.
enum class HidProblemReason {
    PermissionDenied,  // the user may not open it (no udev rule, another account's device)
    NoSuchDevice,      // gone since it was listed, or never there
    Busy,              // in use by another program, or held exclusively
    Other,
};

struct HidProblem {
    HidProblemReason reason = HidProblemReason::Other;
    std::string path;
    // The system's own words for it, such as strerror's.
    std::string detail;

    bool operator==(const HidProblem&) const = default;
};

// How many input reports wait for a reader at most, as the kernel's hidraw
// buffer holds them for each reader: a device never waits for a reader that
// falls behind; the reports that find the buffer full are lost to it. The
// virtual mouses (in-process and the program) keep the same bound.
inline constexpr std::size_t kMaxWaitingInputReports = 64;

// An open collection. setFeatureReport may be called from any thread;
// readInputReport from one reader thread while interrupt() is called from
// another.
class HidConnection {
  public:
    virtual ~HidConnection() = default;
    // Byte 0 is the report ID. False when the device did not take it.
    virtual bool setFeatureReport(std::span<const std::uint8_t> report) = 0;
    // Blocks until one input report of this collection arrives (byte 0 the
    // report ID). Nothing when the device is gone or after interrupt().
    virtual std::optional<std::vector<std::uint8_t>> readInputReport() = 0;
    // Wakes a blocked readInputReport; every later read returns nothing.
    virtual void interrupt() = 0;
};

enum class HidChange { Arrived, Removed };

// Stops the notices it stands for when destroyed.
class HidWatch {
  public:
    virtual ~HidWatch() = default;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;
    virtual std::vector<HidCollectionInfo> enumerate() = 0;
    // The devices the last enumerate() left out because they could not be
    // read: a mouse among them would be missing from the list.
    virtual std::vector<HidProblem> lastEnumerationProblems() const { return {}; }
    // Nothing when the collection cannot be opened; then `problem`, unless
    // null, says why.
    virtual std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection,
                                                HidAccess access, HidProblem* problem) = 0;
    // `notice` runs on a thread of the backend with the path of the device
    // that arrived or was removed.
    using ChangeNotice = std::function<void(HidChange, const std::string& path)>;
    virtual std::unique_ptr<HidWatch> watch(ChangeNotice notice) = 0;
};

}  // namespace tarvik
