#include "device/hid_link.h"

#include <algorithm>

#include "core/mouse_identity.h"
#include "core/text.h"

namespace tarvik {

// Lets a notice that is already on its way find out that the link is gone.
struct HidLink::WatchGuard {
    std::mutex mutex;
    HidLink* link = nullptr;
};

namespace {

bool isMouse(const HidCollectionInfo& info) {
    return info.vendorId == kMouseVendorId && info.productId == kMouseProductId;
}

bool isCollection(const HidCollectionInfo& info, std::uint16_t usagePage, std::uint16_t usage) {
    return info.usagePage == usagePage && info.usage == usage;
}

}  // namespace

HidLink::HidLink(HidBackend& backend) : backend_(backend) {}

HidLink::~HidLink() {
    if (watchGuard_) {
        std::lock_guard lock(watchGuard_->mutex);
        watchGuard_->link = nullptr;
    }
    watch_.reset();
    stopReading();
}

bool HidLink::discover() {
    std::lock_guard lock(mutex_);
    if (readConnection_) {
        readConnection_->interrupt();
    }
    readConnection_.reset();
    writeConnection_.reset();
    featureReportLength_ = 0;
    readProblem_.reset();
    writeProblem_.reset();
    openRefused_ = false;
    mousePaths_.clear();
    bool seen = false;
    bool readFound = false;
    bool writeFound = false;
    for (const HidCollectionInfo& info : backend_.enumerate()) {
        if (!isMouse(info)) {
            continue;
        }
        seen = true;
        devicePath_ = info.path;
        if (std::find(mousePaths_.begin(), mousePaths_.end(), info.path) == mousePaths_.end()) {
            mousePaths_.push_back(info.path);
        }
        if (!readFound && isCollection(info, kReadCollectionUsagePage, kReadCollectionUsage)) {
            readFound = true;
            HidProblem problem;
            readConnection_ = backend_.open(info, HidAccess::Read, &problem);
            if (readConnection_) {
                ++readGeneration_;
            } else {
                readProblem_ = std::move(problem);
                openRefused_ = true;
            }
        } else if (!writeFound &&
                   isCollection(info, kWriteCollectionUsagePage, kWriteCollectionUsage)) {
            writeFound = true;
            HidProblem problem;
            writeConnection_ = backend_.open(info, HidAccess::Write, &problem);
            featureReportLength_ = info.featureReportLength;
            if (!writeConnection_) {
                writeProblem_ = std::move(problem);
                openRefused_ = true;
            }
        }
        if (readFound && writeFound) {
            break;
        }
    }
    if (seen && !readFound) {
        readProblem_ = HidProblem{HidProblemReason::NoSuchDevice, devicePath_,
                                  "the mouse lists no collection for input reports"};
    }
    if (seen && !writeFound) {
        writeProblem_ = HidProblem{HidProblemReason::NoSuchDevice, devicePath_,
                                   "the mouse lists no collection for feature reports"};
    }
    enumerationProblems_ = backend_.lastEnumerationProblems();
    connected_ = seen;
    readConnectionChanged_.notify_all();
    return seen;
}

void HidLink::watchChanges(std::function<void()> onRemoval, std::function<void()> onArrival) {
    onRemoval_ = std::move(onRemoval);
    onArrival_ = std::move(onArrival);
    watchGuard_ = std::make_shared<WatchGuard>();
    watchGuard_->link = this;
    watch_ = backend_.watch([guard = watchGuard_](HidChange change, const std::string& path) {
        std::lock_guard lock(guard->mutex);
        if (guard->link) {
            guard->link->handleChange(change, path);
        }
    });
}

void HidLink::handleChange(HidChange change, const std::string& path) {
    if (change == HidChange::Arrived) {
        if ((!connected_ || openRefused()) && discover() && onArrival_) {
            onArrival_();
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!isMousePath(path)) {
            return;
        }
    }
    connected_ = false;
    if (onRemoval_) {
        onRemoval_();
    }
}

bool HidLink::isMousePath(const std::string& path) const {
    return std::any_of(mousePaths_.begin(), mousePaths_.end(),
                       [&](const std::string& own) { return equalsIgnoreCase(own, path); });
}

bool HidLink::openRefused() const {
    std::lock_guard lock(mutex_);
    return openRefused_;
}

std::optional<HidProblem> HidLink::readProblem() const {
    std::lock_guard lock(mutex_);
    return readProblem_;
}

std::optional<HidProblem> HidLink::writeProblem() const {
    std::lock_guard lock(mutex_);
    return writeProblem_;
}

std::vector<HidProblem> HidLink::enumerationProblems() const {
    std::lock_guard lock(mutex_);
    return enumerationProblems_;
}

std::string HidLink::devicePath() const {
    std::lock_guard lock(mutex_);
    return devicePath_;
}

bool HidLink::writeConnectionValid() const {
    std::lock_guard lock(mutex_);
    return writeConnection_ != nullptr;
}

bool HidLink::readConnectionValid() const {
    std::lock_guard lock(mutex_);
    return readConnection_ != nullptr;
}

std::size_t HidLink::featureReportLength() const {
    std::lock_guard lock(mutex_);
    return featureReportLength_;
}

bool HidLink::sendFeatureReport(std::span<const std::uint8_t> report) {
    std::shared_ptr<HidConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = writeConnection_;
    }
    return connection && connection->setFeatureReport(report);
}

std::shared_ptr<HidConnection> HidLink::waitForReadConnection(std::uint64_t& generation) {
    std::unique_lock lock(mutex_);
    readConnectionChanged_.wait(
        lock, [&] { return stopped_ || (readConnection_ && readGeneration_ != generation); });
    if (stopped_) {
        return nullptr;
    }
    generation = readGeneration_;
    return readConnection_;
}

void HidLink::stopReading() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (readConnection_) {
        readConnection_->interrupt();
    }
    readConnectionChanged_.notify_all();
}

}  // namespace tarvik
