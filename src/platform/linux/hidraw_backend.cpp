#include "platform/linux/hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/hid_descriptor.h"
#include "platform/linux/unique_fd.h"
#include "platform/system.h"

namespace tarvik {

namespace {

// The kernel refuses larger report descriptors.
constexpr std::size_t kMaxDescriptorLength = 4096;
// HIDIOCSFEATURE carries the length in the 14-bit size field of the request.
constexpr std::size_t kMaxFeatureIoctlLength = (1u << 14) - 1;

bool isHidrawName(std::string_view name) {
    constexpr std::string_view kPrefix = "hidraw";
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    return std::all_of(name.begin() + kPrefix.size(), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// hidraw2 before hidraw10.
bool hidrawNameLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

HidProblem problemOfErrno(const std::filesystem::path& path, int error) {
    return {hidProblemReasonOfErrno(error), path.string(), std::strerror(error)};
}

// A sysfs file of at most `limit` bytes; when it cannot be had, `problem`
// says why.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit,
                                         HidProblem& problem) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        problem = problemOfErrno(path, errno);
        return std::nullopt;
    }
    std::string text(limit + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + size, text.size() - size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            problem = problemOfErrno(path, errno);
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    if (size > limit) {
        problem = {HidProblemReason::Other, path.string(),
                   "longer than " + std::to_string(limit) + " bytes"};
        return std::nullopt;
    }
    text.resize(size);
    return text;
}

struct HidIds {
    std::uint32_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The HID_ID line of a HID device's uevent: bus, vendor and product in hex,
// as in "HID_ID=0003:000018F8:00000F99".
std::optional<HidIds> parseHidId(std::string_view uevent) {
    constexpr std::string_view kKey = "HID_ID=";
    while (!uevent.empty()) {
        const std::size_t end = std::min(uevent.find('\n'), uevent.size());
        std::string_view line = uevent.substr(0, end);
        uevent.remove_prefix(std::min(end + 1, uevent.size()));
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        std::array<std::uint32_t, 3> fields{};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::size_t colon = std::min(line.find(':'), line.size());
            const std::string_view field = line.substr(0, colon);
            const auto [rest, error] =
                std::from_chars(field.data(), field.data() + field.size(), fields[i], 16);
            if (field.empty() || error != std::errc{} || rest != field.data() + field.size() ||
                (i < 2) != (colon < line.size())) {
                return std::nullopt;
            }
            line.remove_prefix(std::min(colon + 1, line.size()));
        }
        if (fields[1] > 0xFFFF || fields[2] > 0xFFFF) {
            return std::nullopt;
        }
        return HidIds{fields[0], static_cast<std::uint16_t>(fields[1]),
                      static_cast<std::uint16_t>(fields[2])};
    }
    return std::nullopt;
}

struct HidrawNode {
    HidIds ids;
    HidReportDescriptor descriptor;
};

// What a hidraw node is; when that cannot be told, `problem` says why.
std::optional<HidrawNode> readNode(const std::filesystem::path& sysfsRoot, const std::string& name,
                                   HidProblem& problem) {
    const std::filesystem::path device = sysfsRoot / name / "device";
    const auto uevent = readSmallFile(device / "uevent", 64 * 1024, problem);
    if (!uevent) {
        return std::nullopt;
    }
    const auto descriptor =
        readSmallFile(device / "report_descriptor", kMaxDescriptorLength, problem);
    if (!descriptor) {
        return std::nullopt;
    }
    const auto ids = parseHidId(*uevent);
    if (!ids) {
        problem = {HidProblemReason::Other, (device / "uevent").string(),
                   "no vendor and product ID in it"};
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor->data());
    return HidrawNode{*ids, parseHidReportDescriptor({bytes, descriptor->size()})};
}

// Every report the caller sees starts with its report ID; a device that
// numbers no reports gets a 0 there, as on Windows.
std::size_t withIdByte(std::size_t length, bool numbered) {
    return length == 0 || numbered ? length : length + 1;
}

HidCollectionInfo collectionInfo(const std::filesystem::path& node, int index,
                                 const HidrawNode& device) {
    const HidTopLevelCollection& collection =
        device.descriptor.collections[static_cast<std::size_t>(index)];
    const bool numbered = device.descriptor.usesReportIds;
    HidCollectionInfo info;
    info.path = node.string();
    info.collection = index;
    info.vendorId = device.ids.vendor;
    info.productId = device.ids.product;
    info.usagePage = collection.usagePage;
    info.usage = collection.usage;
    info.inputReportLength = withIdByte(collection.inputReportLength, numbered);
    info.featureReportLength = withIdByte(collection.featureReportLength, numbered);
    return info;
}

bool sameCollection(const HidCollectionInfo& a, const HidCollectionInfo& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.usagePage == b.usagePage &&
           a.usage == b.usage;
}

class HidrawConnection : public HidConnection {
  public:
    HidrawConnection(UniqueFd device, UniqueFd wake, HidAccess access, bool numbered,
                     std::vector<std::uint8_t> reportIds)
        : device_(std::move(device)),
          wake_(std::move(wake)),
          access_(access),
          numbered_(numbered),
          reportIds_(std::move(reportIds)) {}

    bool setFeatureReport(std::span<const std::uint8_t> report) override {
        if (access_ != HidAccess::Write || report.empty() ||
            report.size() > kMaxFeatureIoctlLength) {
            return false;
        }
        // The ioctl takes a writable buffer.
        std::vector<std::uint8_t> buffer(report.begin(), report.end());
        int result;
        do {
            result = ::ioctl(device_.get(), HIDIOCSFEATURE(buffer.size()), buffer.data());
        } while (result < 0 && errno == EINTR);
        return result >= 0;
    }

    std::optional<std::vector<std::uint8_t>> readInputReport() override {
        if (access_ != HidAccess::Read) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> buffer(kMaxHidReportLength + 1);
        while (!interrupted_.load(std::memory_order_acquire) && !gone_) {
            std::array<pollfd, 2> fds{pollfd{device_.get(), POLLIN, 0},
                                      pollfd{wake_.get(), POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                gone_ = true;
                break;
            }
            if (fds[1].revents != 0) {
                break;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                // Room for a 0 in front of an unnumbered report.
                const std::size_t offset = numbered_ ? 0 : 1;
                const ssize_t count =
                    ::read(device_.get(), buffer.data() + offset, buffer.size() - offset);
                if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                if (count <= 0) {
                    // EIO or ENODEV from a removed device, or the end of a pipe.
                    gone_ = true;
                    break;
                }
                std::vector<std::uint8_t> report(
                    buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset + count));
                if (offset == 0 && !belongsHere(report[0])) {
                    continue;
                }
                return report;
            }
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                gone_ = true;
            }
        }
        return std::nullopt;
    }

    void interrupt() override {
        interrupted_.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    }

  private:
    // One node carries the reports of all its collections.
    bool belongsHere(std::uint8_t reportId) const {
        return std::binary_search(reportIds_.begin(), reportIds_.end(), reportId);
    }

    UniqueFd device_;
    UniqueFd wake_;
    HidAccess access_;
    bool numbered_;
    std::vector<std::uint8_t> reportIds_;
    std::atomic<bool> interrupted_{false};
    bool gone_ = false;  // only the reading thread touches it
};

class InertWatch : public HidWatch {};

class HidrawWatch : public HidWatch {
  public:
    HidrawWatch(UniqueFd inotify, UniqueFd stop, std::filesystem::path devRoot,
                HidBackend::ChangeNotice notice)
        : inotify_(std::move(inotify)), stop_(std::move(stop)) {
        thread_ = std::thread([this, devRoot = std::move(devRoot), notice = std::move(notice)] {
            run(devRoot, notice);
        });
    }
    ~HidrawWatch() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
        thread_.join();
    }

  private:
    void run(const std::filesystem::path& devRoot, const HidBackend::ChangeNotice& notice) {
        alignas(inotify_event) std::array<char, 4096> buffer;
        for (;;) {
            std::array<pollfd, 2> fds{pollfd{inotify_.get(), POLLIN, 0},
                                      pollfd{stop_.get(), POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            const ssize_t count = ::read(inotify_.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                return;
            }
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if (!isHidrawName(name)) {
                    continue;
                }
                // udev sets the owner and permissions of a new node after it
                // appears: a change of attributes is told as a second arrival,
                // so that an open refused at first can be tried again.
                const HidChange change =
                    (event->mask & IN_DELETE) != 0 ? HidChange::Removed : HidChange::Arrived;
                notice(change, (devRoot / name).string());
            }
        }
    }

    UniqueFd inotify_;
    UniqueFd stop_;
    std::thread thread_;
};

class HidrawBackend : public HidBackend {
  public:
    HidrawBackend(std::filesystem::path sysfsRoot, std::filesystem::path devRoot)
        : sysfsRoot_(std::move(sysfsRoot)), devRoot_(devRoot.lexically_normal()) {
        // "/dev/" and "/dev" name one folder; open() compares the parent of a path with it.
        if (!devRoot_.has_filename() && devRoot_.has_parent_path()) {
            devRoot_ = devRoot_.parent_path();
        }
    }

    std::vector<HidCollectionInfo> enumerate() override {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot_, error)) {
            std::string name = entry.path().filename().string();
            if (isHidrawName(name)) {
                names.push_back(std::move(name));
            }
        }
        std::sort(names.begin(), names.end(), hidrawNameLess);
        std::vector<HidCollectionInfo> list;
        std::vector<HidProblem> problems;
        for (const std::string& name : names) {
            HidProblem problem;
            const auto node = readNode(sysfsRoot_, name, problem);
            if (!node) {
                problems.push_back(std::move(problem));
                continue;
            }
            for (std::size_t i = 0; i < node->descriptor.collections.size(); ++i) {
                list.push_back(collectionInfo(devRoot_ / name, static_cast<int>(i), *node));
            }
        }
        std::lock_guard lock(mutex_);
        enumerationProblems_ = std::move(problems);
        return list;
    }

    std::vector<HidProblem> lastEnumerationProblems() const override {
        std::lock_guard lock(mutex_);
        return enumerationProblems_;
    }

    std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection, HidAccess access,
                                        HidProblem* problem) override {
        HidProblem why;
        auto connection = openCollection(collection, access, why);
        if (!connection && problem) {
            *problem = std::move(why);
        }
        return connection;
    }

    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!inotify || !stop ||
            ::inotify_add_watch(inotify.get(), devRoot_.c_str(),
                                IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
            // No notices can be had; removal still ends every read.
            return std::make_unique<InertWatch>();
        }
        return std::make_unique<HidrawWatch>(std::move(inotify), std::move(stop), devRoot_,
                                             std::move(notice));
    }

  private:
    std::unique_ptr<HidConnection> openCollection(const HidCollectionInfo& collection,
                                                  HidAccess access, HidProblem& problem) const {
        // Only nodes of the device folder, and only the device that was listed.
        const std::filesystem::path path(collection.path);
        const std::string name = path.filename().string();
        if (path.parent_path() != devRoot_ || !isHidrawName(name) || collection.collection < 0) {
            problem = {HidProblemReason::Other, collection.path,
                       "not a hidraw node of " + devRoot_.string()};
            return nullptr;
        }
        const auto node = readNode(sysfsRoot_, name, problem);
        if (!node) {
            return nullptr;
        }
        // The number may have gone to another device since the list was made.
        if (static_cast<std::size_t>(collection.collection) >=
                node->descriptor.collections.size() ||
            !sameCollection(collectionInfo(path, collection.collection, *node), collection)) {
            problem = {HidProblemReason::NoSuchDevice, collection.path,
                       "another device has this node now"};
            return nullptr;
        }
        const int mode = access == HidAccess::Read ? O_RDONLY : O_WRONLY;
        UniqueFd device(::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC));
        if (!device) {
            problem = problemOfErrno(path, errno);
            return nullptr;
        }
        UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake) {
            problem = {HidProblemReason::Other, collection.path,
                       std::string("no event descriptor: ") + std::strerror(errno)};
            return nullptr;
        }
        const auto& reportIds =
            node->descriptor.collections[static_cast<std::size_t>(collection.collection)].reportIds;
        return std::make_unique<HidrawConnection>(std::move(device), std::move(wake), access,
                                                  node->descriptor.usesReportIds, reportIds);
    }

    std::filesystem::path sysfsRoot_;
    std::filesystem::path devRoot_;
    mutable std::mutex mutex_;
    std::vector<HidProblem> enumerationProblems_;  // guarded by mutex_
};

}  // namespace

HidProblemReason hidProblemReasonOfErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return HidProblemReason::PermissionDenied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return HidProblemReason::NoSuchDevice;
        case EBUSY:
            return HidProblemReason::Busy;
        default:
            return HidProblemReason::Other;
    }
}

std::unique_ptr<HidBackend> makeHidrawBackend(std::filesystem::path sysfsRoot,
                                              std::filesystem::path devRoot) {
    return std::make_unique<HidrawBackend>(std::move(sysfsRoot), std::move(devRoot));
}

std::unique_ptr<HidBackend> makeSystemHidBackend() {
    return makeHidrawBackend("/sys/class/hidraw", "/dev");
}

}  // namespace tarvik
