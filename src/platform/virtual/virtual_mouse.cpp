#include "platform/virtual/virtual_mouse.h"

#include <algorithm>
#include <list>

#include "core/device_settings.h"

namespace tarvik {

namespace {

// As the system would word it.
const char* systemTextOf(HidProblemReason reason) {
    switch (reason) {
        case HidProblemReason::PermissionDenied:
            return "Permission denied";
        case HidProblemReason::NoSuchDevice:
            return "No such device";
        case HidProblemReason::Busy:
            return "Device or resource busy";
        case HidProblemReason::Other:
            break;
    }
    return "Input/output error";
}

}  // namespace

struct VirtualMouse::Shared {
    Options options;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool plugged = true;
    std::uint64_t generation = 0;  // grows with every unplug: older connections are dead
    std::vector<std::vector<std::uint8_t>> features;
    std::list<std::deque<std::vector<std::uint8_t>>*> readQueues;
    std::list<ChangeNotice*> notices;

    HidCollectionInfo collection(std::uint16_t usagePage, int index) const {
        HidCollectionInfo info;
        info.path = kPath;
        info.collection = index;
        info.vendorId = kMouseVendorId;
        info.productId = kMouseProductId;
        info.usagePage = usagePage;
        info.usage = 1;
        if (usagePage == kReadCollectionUsagePage) {
            info.inputReportLength = options.inputReportLength;
        } else {
            info.featureReportLength = options.featureReportLength;
        }
        return info;
    }

    void notify(HidChange change) {
        std::vector<ChangeNotice> copies;
        {
            std::lock_guard lock(mutex);
            for (ChangeNotice* notice : notices) {
                copies.push_back(*notice);
            }
        }
        for (const ChangeNotice& notice : copies) {
            notice(change, kPath);
        }
    }
};

class VirtualMouse::Connection : public HidConnection {
  public:
    Connection(std::shared_ptr<Shared> shared, HidAccess access)
        : shared_(std::move(shared)), access_(access) {
        std::lock_guard lock(shared_->mutex);
        generation_ = shared_->generation;
        if (access_ == HidAccess::Read) {
            shared_->readQueues.push_back(&queue_);
        }
    }
    ~Connection() override {
        std::lock_guard lock(shared_->mutex);
        shared_->readQueues.remove(&queue_);
    }

    bool setFeatureReport(std::span<const std::uint8_t> report) override {
        std::lock_guard lock(shared_->mutex);
        if (access_ != HidAccess::Write || !alive()) {
            return false;
        }
        shared_->features.emplace_back(report.begin(), report.end());
        shared_->changed.notify_all();
        return true;
    }

    std::optional<std::vector<std::uint8_t>> readInputReport() override {
        std::unique_lock lock(shared_->mutex);
        if (access_ != HidAccess::Read) {
            return std::nullopt;
        }
        shared_->changed.wait(lock, [&] { return interrupted_ || !alive() || !queue_.empty(); });
        if (interrupted_ || !alive()) {
            return std::nullopt;
        }
        auto report = std::move(queue_.front());
        queue_.pop_front();
        return report;
    }

    void interrupt() override {
        std::lock_guard lock(shared_->mutex);
        interrupted_ = true;
        shared_->changed.notify_all();
    }

  private:
    bool alive() const { return shared_->plugged && shared_->generation == generation_; }

    std::shared_ptr<Shared> shared_;
    HidAccess access_;
    std::uint64_t generation_ = 0;
    bool interrupted_ = false;
    std::deque<std::vector<std::uint8_t>> queue_;
};

class VirtualMouse::Watch : public HidWatch {
  public:
    Watch(std::shared_ptr<Shared> shared, ChangeNotice notice)
        : shared_(std::move(shared)), notice_(std::move(notice)) {
        std::lock_guard lock(shared_->mutex);
        shared_->notices.push_back(&notice_);
    }
    ~Watch() override {
        std::lock_guard lock(shared_->mutex);
        shared_->notices.remove(&notice_);
    }

  private:
    std::shared_ptr<Shared> shared_;
    ChangeNotice notice_;
};

VirtualMouse::VirtualMouse() : VirtualMouse(Options{}) {}

VirtualMouse::VirtualMouse(Options options) : shared_(std::make_shared<Shared>()) {
    shared_->plugged = options.plugged;
    shared_->options = std::move(options);
}

VirtualMouse::~VirtualMouse() = default;

std::vector<HidCollectionInfo> VirtualMouse::enumerate() {
    std::lock_guard lock(shared_->mutex);
    std::vector<HidCollectionInfo> list = shared_->options.otherDevices;
    if (shared_->plugged) {
        list.push_back(shared_->collection(kReadCollectionUsagePage, 0));
        list.push_back(shared_->collection(kWriteCollectionUsagePage, 1));
    }
    return list;
}

std::vector<HidProblem> VirtualMouse::lastEnumerationProblems() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->options.unreadableDevices;
}

std::unique_ptr<HidConnection> VirtualMouse::open(const HidCollectionInfo& collection,
                                                  HidAccess access, HidProblem* problem) {
    std::optional<HidProblem> refusal;
    {
        std::lock_guard lock(shared_->mutex);
        const auto& refuse = access == HidAccess::Read ? shared_->options.refuseReads
                                                       : shared_->options.refuseWrites;
        if (!shared_->plugged || collection.path != kPath) {
            refusal = HidProblem{HidProblemReason::NoSuchDevice, collection.path,
                                 systemTextOf(HidProblemReason::NoSuchDevice)};
        } else if (refuse) {
            refusal = HidProblem{*refuse, collection.path, systemTextOf(*refuse)};
        }
    }
    if (refusal) {
        if (problem) {
            *problem = std::move(*refusal);
        }
        return nullptr;
    }
    return std::make_unique<Connection>(shared_, access);
}

std::unique_ptr<HidWatch> VirtualMouse::watch(ChangeNotice notice) {
    return std::make_unique<Watch>(shared_, std::move(notice));
}

void VirtualMouse::press(int button) {
    sendInputReport({kInputReportId, pressEventCode(button)});
}

void VirtualMouse::release() {
    sendInputReport({kInputReportId, 0});
}

void VirtualMouse::sendInputReport(std::vector<std::uint8_t> report) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->plugged) {
        return;
    }
    if (report.size() < shared_->options.inputReportLength) {
        report.resize(shared_->options.inputReportLength, 0);
    }
    for (auto* queue : shared_->readQueues) {
        if (queue->size() < kMaxWaitingInputReports) {
            queue->push_back(report);
        }
    }
    shared_->changed.notify_all();
}

void VirtualMouse::unplug() {
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->plugged) {
            return;
        }
        shared_->plugged = false;
        ++shared_->generation;
        shared_->changed.notify_all();
    }
    shared_->notify(HidChange::Removed);
}

void VirtualMouse::plug() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->plugged) {
            return;
        }
        shared_->plugged = true;
    }
    shared_->notify(HidChange::Arrived);
}

void VirtualMouse::permitOpens(bool told) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->options.refuseReads.reset();
        shared_->options.refuseWrites.reset();
    }
    if (told) {
        shared_->notify(HidChange::Arrived);
    }
}

std::vector<std::vector<std::uint8_t>> VirtualMouse::featureReports() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->features;
}

void VirtualMouse::clearFeatureReports() {
    std::lock_guard lock(shared_->mutex);
    shared_->features.clear();
}

bool VirtualMouse::waitForFeatureReports(std::size_t count,
                                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, timeout,
                                     [&] { return shared_->features.size() >= count; });
}

}  // namespace tarvik
