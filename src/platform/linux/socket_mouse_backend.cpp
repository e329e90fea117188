// The virtual mouse program reached through its local socket: a HidBackend
// whose one device has the two vendor collections with the report lengths the
// mouse announced. The end of the link, or an unplug, is the mouse's removal.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "core/mouse_identity.h"
#include "platform/linux/unique_fd.h"
#include "platform/system.h"
#include "platform/virtual/mouse_protocol.h"

namespace tarvik {

namespace {

constexpr std::chrono::seconds kHelloTimeout{5};
constexpr int kReadCollection = 0;
constexpr int kWriteCollection = 1;

struct ReadQueue {
    std::deque<std::vector<std::uint8_t>> reports;
    bool interrupted = false;
};

// What the backend, its connections and its watches share; it outlives
// whichever of them goes last.
struct Link {
    UniqueFd socket;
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
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        }
        return true;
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

class SocketConnection : public HidConnection {
  public:
    SocketConnection(std::shared_ptr<Link> link, HidAccess access)
        : link_(std::move(link)), access_(access) {
        if (access_ == HidAccess::Read) {
            std::lock_guard lock(link_->mutex);
            link_->readQueues.push_back(&queue_);
        }
    }
    ~SocketConnection() override {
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

class SocketWatch : public HidWatch {
  public:
    SocketWatch(std::shared_ptr<Link> link, HidBackend::ChangeNotice notice)
        : link_(std::move(link)), notice_(std::move(notice)) {
        std::lock_guard lock(link_->mutex);
        link_->notices.push_back(&notice_);
    }
    ~SocketWatch() override {
        std::lock_guard lock(link_->mutex);
        link_->notices.remove(&notice_);
    }

  private:
    std::shared_ptr<Link> link_;
    HidBackend::ChangeNotice notice_;
};

class SocketMouseBackend : public HidBackend {
  public:
    SocketMouseBackend(std::shared_ptr<Link> link, MouseFrameReader reader)
        : link_(std::move(link)) {
        receiver_ = std::thread(
            [this, reader = std::move(reader)]() mutable { receive(std::move(reader)); });
    }

    ~SocketMouseBackend() override {
        {
            std::lock_guard lock(link_->mutex);
            closing_ = true;
        }
        // Ends the receiver's recv(); the socket itself closes with the last
        // connection that still holds the link.
        ::shutdown(link_->socket.get(), SHUT_RDWR);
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
        return std::make_unique<SocketConnection>(link_, access);
    }

    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        return std::make_unique<SocketWatch>(link_, std::move(notice));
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
            const ssize_t count = ::recv(link_->socket.get(), buffer.data(), buffer.size(), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                removed();
                return;
            }
            reader.append({buffer.data(), static_cast<std::size_t>(count)});
        }
    }

    void removed() {
        ::shutdown(link_->socket.get(), SHUT_RDWR);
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

// Waits for the mouse's Hello; the reader keeps any bytes that followed it.
std::optional<MouseHello> receiveHello(int socket, MouseFrameReader& reader) {
    const auto deadline = std::chrono::steady_clock::now() + kHelloTimeout;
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
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd fd{socket, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;
        }
        reader.append({buffer.data(), static_cast<std::size_t>(count)});
    }
}

}  // namespace

std::unique_ptr<HidBackend> connectVirtualMouse(const std::string& address, std::string& error) {
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    if (address.empty() || address.size() >= sizeof socketAddress.sun_path) {
        error = "The virtual mouse address must be a socket path of 1 to " +
                std::to_string(sizeof socketAddress.sun_path - 1) + " bytes.";
        return nullptr;
    }
    std::memcpy(socketAddress.sun_path, address.data(), address.size());

    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) {
        error = std::string("Cannot create a local socket: ") + std::strerror(errno);
        return nullptr;
    }
    int result;
    do {
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&socketAddress),
                           sizeof socketAddress);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        error = "No virtual mouse at " + address + ": " + std::strerror(errno);
        return nullptr;
    }
    // The mouse must be run by this same user.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) < 0 ||
        peer.uid != ::geteuid()) {
        error = "The virtual mouse at " + address + " belongs to another user.";
        return nullptr;
    }
    MouseFrameReader reader;
    const auto hello = receiveHello(socket.get(), reader);
    if (!hello) {
        error = "The program at " + address + " did not answer as a virtual mouse.";
        return nullptr;
    }
    auto link = std::make_shared<Link>();
    link->socket = std::move(socket);
    link->hello = *hello;
    link->path = "virtual-mouse:" + address;
    return std::make_unique<SocketMouseBackend>(std::move(link), std::move(reader));
}

}  // namespace tarvik
