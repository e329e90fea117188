#include "platform/virtual/stream_mouse_backend.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "core/mouse_identity.h"

namespace tarvik {

namespace {

constexpr int kReadCollection = 0;
constexpr int kWriteCollection = 1;

struct ReadQueue {
    std::deque<std::vector<std::uint8_t>> reports;
    bool interrupted = false;
};

// What the backend, its connections and its watches share; it outlives
// whichever of them goes last.
struct Link {
    std::unique_ptr<MouseStream> stream;
    MouseHello hello;
    std::string path;

    std::mutex mutex;
    std::condition_variable changed;
    bool gone = false;
    std::list<ReadQueue*> readQueues;
    std::list<HidBackend::ChangeNotice*> notices;

    std::mutex sendMutex;

    bool send(std::span<const std::uint8_t> bytes) {
        std::lock_guard sending(sendMutex);
        {
            std::lock_guard lock(mutex);
            if (gone) {
                return false;
            }
        }
        return stream->sendAll(bytes);
    }

    void deliver(std::vector<std::uint8_t> report) {
        std::lock_guard lock(mutex);
        for (ReadQueue* queue : readQueues) {
            queue->reports.push_back(report);
        }
        changed.notify_all();
    }

    // Marks the mouse removed; true when it was still there.
    bool markGone() {
        std::lock_guard lock(mutex);
        const bool wasThere = !gone;
        gone = true;
        changed.notify_all();
        return wasThere;
    }

    void tellRemoved() {
        std::vector<HidBackend::ChangeNotice> copies;
        {
            std::lock_guard lock(mutex);
            for (const auto* notice : notices) {
                copies.push_back(*notice);
            }
        }
        for (const auto& notice : copies) {
            notice(HidChange::Removed, path);
        }
    }
};

class StreamConnection : public HidConnection {
  public:
    StreamConnection(std::shared_ptr<Link> link, HidAccess access)
        : link_(std::move(link)), access_(access) {
        if (access_ == HidAccess::Read) {
            std::lock_guard lock(link_->mutex);
            link_->readQueues.push_back(&queue_);
        }
    }
    ~StreamConnection() override {
        std::lock_guard lock(link_->mutex);
        link_->readQueues.remove(&queue_);
    }

    bool setFeatureReport(std::span<const std::uint8_t> report) override {
        if (access_ != HidAccess::Write || report.empty() ||
            report.size() > kMaxMouseFramePayload) {
            return false;
        }
        return link_->send(encodeMouseFrame(MouseFrameType::FeatureReport, report));
    }

    std::optional<std::vector<std::uint8_t>> readInputReport() override {
        if (access_ != HidAccess::Read) {
            return std::nullopt;
        }
        std::unique_lock lock(link_->mutex);
        link_->changed.wait(
            lock, [&] { return queue_.interrupted || link_->gone || !queue_.reports.empty(); });
        // Reports that arrived before the removal are still handed over.
        if (queue_.interrupted || queue_.reports.empty()) {
            return std::nullopt;
        }
        auto report = std::move(queue_.reports.front());
        queue_.reports.pop_front();
        return report;
    }

    void interrupt() override {
        std::lock_guard lock(link_->mutex);
        queue_.interrupted = true;
        link_->changed.notify_all();
    }

  private:
    std::shared_ptr<Link> link_;
    HidAccess access_;
    ReadQueue queue_;
};

class StreamWatch : public HidWatch {
  public:
    StreamWatch(std::shared_ptr<Link> link, HidBackend::ChangeNotice notice)
        : link_(std::move(link)), notice_(std::move(notice)) {
        std::lock_guard lock(link_->mutex);
        link_->notices.push_back(&notice_);
    }
    ~StreamWatch() override {
        std::lock_guard lock(link_->mutex);
        link_->notices.remove(&notice_);
    }

  private:
    std::shared_ptr<Link> link_;
    HidBackend::ChangeNotice notice_;
};

class StreamMouseBackend : public HidBackend {
  public:
    StreamMouseBackend(std::shared_ptr<Link> link, MouseFrameReader reader)
        : link_(std::move(link)) {
        receiver_ = std::thread(
            [this, reader = std::move(reader)]() mutable { receive(std::move(reader)); });
    }

    ~StreamMouseBackend() override {
        {
            std::lock_guard lock(link_->mutex);
            closing_ = true;
        }
        // Ends the receiver's wait; the stream itself closes with the last
        // connection that still holds the link.
        link_->stream->shutdown();
        receiver_.join();
        link_->markGone();
    }

    std::vector<HidCollectionInfo> enumerate() override {
        std::lock_guard lock(link_->mutex);
        if (link_->gone) {
            return {};
        }
        HidCollectionInfo read;
        read.path = link_->path;
        read.collection = kReadCollection;
        read.vendorId = kMouseVendorId;
        read.productId = kMouseProductId;
        read.usagePage = kReadCollectionUsagePage;
        read.usage = kReadCollectionUsage;
        read.inputReportLength = link_->hello.inputReportLength;
        HidCollectionInfo write = read;
        write.collection = kWriteCollection;
        write.usagePage = kWriteCollectionUsagePage;
        write.usage = kWriteCollectionUsage;
        write.inputReportLength = 0;
        write.featureReportLength = link_->hello.featureReportLength;
        return {read, write};
    }

    std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection, HidAccess access,
                                        HidProblem* problem) override {
        const char* missing = nullptr;
        {
            std::lock_guard lock(link_->mutex);
            if (link_->gone) {
                missing = "the virtual mouse was unplugged or has ended";
            } else if (collection.path != link_->path ||
                       (collection.collection != kReadCollection &&
                        collection.collection != kWriteCollection)) {
                missing = "not a collection of this virtual mouse";
            }
        }
        if (missing) {
            if (problem) {
                *problem = {HidProblemReason::NoSuchDevice, collection.path, missing};
            }
            return nullptr;
        }
        return std::make_unique<StreamConnection>(link_, access);
    }

    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        return std::make_unique<StreamWatch>(link_, std::move(notice));
    }

  private:
    void receive(MouseFrameReader reader) {
        std::array<std::uint8_t, 4096> buffer;
        for (;;) {
            while (auto frame = reader.next()) {
                if (frame->type == MouseFrameType::InputReport && !frame->payload.empty()) {
                    link_->deliver(std::move(frame->payload));
                } else {
                    // An unplug, or a frame the mouse never sends: the link ends.
                    removed();
                    return;
                }
            }
            if (reader.failed()) {
                removed();
                return;
            }
            const std::size_t count = link_->stream->receive(buffer);
            if (count == 0) {
                removed();
                return;
            }
            reader.append({buffer.data(), count});
        }
    }

    void removed() {
        link_->stream->shutdown();
        bool closing;
        {
            std::lock_guard lock(link_->mutex);
            closing = closing_;
        }
        if (link_->markGone() && !closing) {
            link_->tellRemoved();
        }
    }

    std::shared_ptr<Link> link_;
    bool closing_ = false;  // guarded by link_->mutex
    std::thread receiver_;
};

}  // namespace

std::optional<MouseHello> receiveMouseHello(MouseStream& stream, MouseFrameReader& reader,
                                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<std::uint8_t, 256> buffer;
    for (;;) {
        if (auto frame = reader.next()) {
            if (frame->type != MouseFrameType::Hello) {
                return std::nullopt;
            }
            return decodeMouseHello(frame->payload);
        }
        if (reader.failed()) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !stream.waitReadable(left)) {
            return std::nullopt;
        }
        const std::size_t count = stream.receive(buffer);
        if (count == 0) {
            return std::nullopt;
        }
        reader.append({buffer.data(), count});
    }
}

std::unique_ptr<HidBackend> makeStreamMouseBackend(std::unique_ptr<MouseStream> stream,
                                                   const MouseHello& hello, MouseFrameReader reader,
                                                   std::string path) {
    auto link = std::make_shared<Link>();
    link->stream = std::move(stream);
    link->hello = hello;
    link->path = std::move(path);
    return std::make_unique<StreamMouseBackend>(std::move(link), std::move(reader));
}

}  // namespace tarvik
