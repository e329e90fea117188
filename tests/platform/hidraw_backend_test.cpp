// The hidraw backend against a sysfs and /dev of the test's own: the device
// nodes are FIFOs, which pass on what the test writes as a report would.
#include "platform/linux/hidraw_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "core/mouse_identity.h"
#include "tests/platform/hid_descriptor_fixtures.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HidrawBackendTest : public ::testing::Test {
  protected:
    fs::path sysfs() const { return folder_.path() / "sys"; }
    fs::path dev() const { return folder_.path() / "dev"; }

    void SetUp() override {
        fs::create_directories(sysfs());
        fs::create_directories(dev());
    }

    void addNode(const std::string& name, const std::string& hidId,
                 const std::vector<std::uint8_t>& descriptor) {
        const fs::path device = sysfs() / name / "device";
        fs::create_directories(device);
        std::ofstream(device / "uevent") << "DRIVER=hid-generic\nHID_ID=" << hidId
                                         << "\nHID_NAME=Test\nHID_PHYS=usb-0000:00:14.0-1/input1\n";
        std::ofstream(device / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()),
                   static_cast<std::streamsize>(descriptor.size()));
    }

    void addMouseNode(const std::string& name, const std::vector<std::uint8_t>& descriptor) {
        addNode(name, "0003:000018F8:00000F99", descriptor);
    }

    // The device node as a FIFO: what the test writes into it is read as a report.
    void makeFifo(const std::string& name) { EXPECT_EQ(::mkfifo((dev() / name).c_str(), 0600), 0); }

    HidCollectionInfo find(const std::vector<HidCollectionInfo>& list, std::uint16_t usagePage) {
        for (const auto& info : list) {
            if (info.usagePage == usagePage) {
                return info;
            }
        }
        ADD_FAILURE() << "no collection with usage page " << usagePage;
        return {};
    }

    TempFolder folder_;
};

TEST_F(HidrawBackendTest, ListsEveryTopLevelCollectionOfEveryNodeInNumberOrder) {
    addNode("hidraw10", "0003:0000046D:0000C31C", fixtures::kUnnumberedKeyboard);
    addMouseNode("hidraw2", fixtures::sharedNodeMouse());
    addNode("hidraw3", "0003:00001234", fixtures::kReadCollection);  // bad HID_ID: skipped
    fs::create_directories(sysfs() / "not-a-node");
    const auto list = makeHidrawBackend(sysfs(), dev())->enumerate();

    const std::string mouse = (dev() / "hidraw2").string();
    const auto info = [&](std::string path, int index, std::uint16_t vendor, std::uint16_t product,
                          std::uint16_t page, std::uint16_t usage, std::size_t input,
                          std::size_t feature) {
        return HidCollectionInfo{std::move(path), index, vendor, product, page,
                                 usage,           input, feature};
    };
    const std::vector<HidCollectionInfo> expected = {
        info(mouse, 0, kMouseVendorId, kMouseProductId, 0x01, 0x02, 7, 0),
        info(mouse, 1, kMouseVendorId, kMouseProductId, kReadCollectionUsagePage, 1, 9, 0),
        info(mouse, 2, kMouseVendorId, kMouseProductId, kWriteCollectionUsagePage, 1, 0, 9),
        // Unnumbered reports are handed over with a 0 in front, as on Windows.
        info((dev() / "hidraw10").string(), 0, 0x046D, 0xC31C, 0x01, 0x06, 9, 0),
    };
    EXPECT_EQ(list, expected);
}

TEST_F(HidrawBackendTest, VendorCollectionsOnNodesOfTheirOwnHaveTheirOwnPaths) {
    addMouseNode("hidraw0", fixtures::kNumberedPointer);
    addMouseNode("hidraw1", fixtures::kReadCollection);
    addMouseNode("hidraw2", fixtures::kWriteCollection);
    const auto list = makeHidrawBackend(sysfs(), dev())->enumerate();
    ASSERT_EQ(list.size(), 3u);
    const auto read = find(list, kReadCollectionUsagePage);
    const auto write = find(list, kWriteCollectionUsagePage);
    EXPECT_EQ(read.path, (dev() / "hidraw1").string());
    EXPECT_EQ(read.collection, 0);
    EXPECT_EQ(read.inputReportLength, kDefaultInputReportLength);
    EXPECT_EQ(write.path, (dev() / "hidraw2").string());
    EXPECT_EQ(write.featureReportLength, kDefaultFeatureReportLength);
}

TEST_F(HidrawBackendTest, OpensOnlyWhatWasListed) {
    addMouseNode("hidraw0", fixtures::sharedNodeMouse());
    makeFifo("hidraw0");
    auto backend = makeHidrawBackend(sysfs(), dev());
    const auto read = find(backend->enumerate(), kReadCollectionUsagePage);
    EXPECT_TRUE(backend->open(read, HidAccess::Read, nullptr));

    auto outside = read;
    outside.path = (folder_.path() / "hidraw0").string();
    auto otherCollection = read;
    otherCollection.collection = 7;
    auto otherUsage = read;
    otherUsage.usagePage = kWriteCollectionUsagePage;
    auto notANode = read;
    notANode.path = (dev() / "null").string();
    const std::pair<HidCollectionInfo, HidProblemReason> refused[] = {
        {outside, HidProblemReason::Other},
        {notANode, HidProblemReason::Other},
        // The node's number belongs to another device now.
        {otherCollection, HidProblemReason::NoSuchDevice},
        {otherUsage, HidProblemReason::NoSuchDevice},
    };
    for (const auto& [info, reason] : refused) {
        HidProblem problem;
        EXPECT_FALSE(backend->open(info, HidAccess::Read, &problem)) << info.path;
        EXPECT_EQ(problem.reason, reason) << info.path;
        EXPECT_EQ(problem.path, info.path);
        EXPECT_FALSE(problem.detail.empty()) << info.path;
    }
}

TEST_F(HidrawBackendTest, AnOpenThatFailsSaysWhyInTheSystemsWords) {
    addMouseNode("hidraw0", fixtures::sharedNodeMouse());
    auto backend = makeHidrawBackend(sysfs(), dev());
    const auto read = find(backend->enumerate(), kReadCollectionUsagePage);
    // Listed in sysfs, but its device node is gone.
    HidProblem problem;
    EXPECT_FALSE(backend->open(read, HidAccess::Read, &problem));
    EXPECT_EQ(problem,
              (HidProblem{HidProblemReason::NoSuchDevice, read.path, std::strerror(ENOENT)}));
}

TEST(HidrawErrnoTest, ErrnoValuesMapToWhatTheUserCanDo) {
    const std::pair<int, HidProblemReason> cases[] = {
        {EACCES, HidProblemReason::PermissionDenied},
        {EPERM, HidProblemReason::PermissionDenied},
        {ENOENT, HidProblemReason::NoSuchDevice},
        {ENODEV, HidProblemReason::NoSuchDevice},
        {ENXIO, HidProblemReason::NoSuchDevice},
        {EBUSY, HidProblemReason::Busy},
        {EIO, HidProblemReason::Other},
        {EINVAL, HidProblemReason::Other},
        {0, HidProblemReason::Other},
    };
    for (const auto& [error, reason] : cases) {
        EXPECT_EQ(hidProblemReasonOfErrno(error), reason) << std::strerror(error);
    }
}

TEST_F(HidrawBackendTest, NodesThatCannotBeReadAreToldNotJustLeftOut) {
    addMouseNode("hidraw0", fixtures::sharedNodeMouse());
    // No report descriptor: the node went away while the list was made.
    addMouseNode("hidraw1", fixtures::kReadCollection);
    fs::remove(sysfs() / "hidraw1" / "device" / "report_descriptor");
    // A uevent that cannot be read as a file.
    addMouseNode("hidraw2", fixtures::kReadCollection);
    fs::remove(sysfs() / "hidraw2" / "device" / "uevent");
    fs::create_directory(sysfs() / "hidraw2" / "device" / "uevent");
    addMouseNode("hidraw3", std::vector<std::uint8_t>(4097, 0));
    addNode("hidraw4", "0003:00001234", fixtures::kReadCollection);
    auto backend = makeHidrawBackend(sysfs(), dev());
    EXPECT_EQ(backend->enumerate().size(), 3u) << "hidraw0 alone is listed";

    const auto path = [&](const char* node, const char* file) {
        return (sysfs() / node / "device" / file).string();
    };
    const std::vector<HidProblem> expected = {
        {HidProblemReason::NoSuchDevice, path("hidraw1", "report_descriptor"),
         std::strerror(ENOENT)},
        {HidProblemReason::Other, path("hidraw2", "uevent"), std::strerror(EISDIR)},
        {HidProblemReason::Other, path("hidraw3", "report_descriptor"), "longer than 4096 bytes"},
        {HidProblemReason::Other, path("hidraw4", "uevent"), "no vendor and product ID in it"},
    };
    EXPECT_EQ(backend->lastEnumerationProblems(), expected);

    // The next list starts afresh.
    fs::remove_all(sysfs() / "hidraw1");
    fs::remove_all(sysfs() / "hidraw2");
    fs::remove_all(sysfs() / "hidraw3");
    fs::remove_all(sysfs() / "hidraw4");
    backend->enumerate();
    EXPECT_TRUE(backend->lastEnumerationProblems().empty());
}

class FifoReadTest : public HidrawBackendTest {
  protected:
    std::unique_ptr<HidConnection> openRead(const std::vector<std::uint8_t>& descriptor,
                                            std::uint16_t usagePage) {
        addMouseNode("hidraw0", descriptor);
        makeFifo("hidraw0");
        backend_ = makeHidrawBackend(sysfs(), dev());
        auto connection =
            backend_->open(find(backend_->enumerate(), usagePage), HidAccess::Read, nullptr);
        writer_ = ::open((dev() / "hidraw0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writer_, 0);
        return connection;
    }
    void TearDown() override {
        if (writer_ >= 0) {
            ::close(writer_);
        }
    }

    void writeReport(const std::vector<std::uint8_t>& report) {
        ASSERT_EQ(::write(writer_, report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }

    // Writes one report and waits until a blocked reader has taken it, so
    // that reports never run together in the FIFO.
    void sendReport(const std::vector<std::uint8_t>& report) {
        writeReport(report);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int unread = 0;
        while (::ioctl(writer_, FIONREAD, &unread) == 0 && unread > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }

    std::unique_ptr<HidBackend> backend_;
    int writer_ = -1;
};

TEST_F(FifoReadTest, PassesOnOnlyTheReportsOfTheOpenedCollection) {
    auto connection = openRead(fixtures::sharedNodeMouse(), kReadCollectionUsagePage);
    ASSERT_TRUE(connection);
    auto read = std::async(std::launch::async, [&] { return connection->readInputReport(); });
    sendReport({0x01, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00});  // a pointer report: not ours
    sendReport({0x06, 0xF6, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(read.get(), (std::vector<std::uint8_t>{0x06, 0xF6, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FifoReadTest, UnnumberedReportsGetAZeroInFront) {
    auto connection = openRead(fixtures::kUnnumberedKeyboard, 0x01);
    ASSERT_TRUE(connection);
    writeReport({0x02, 0x00, 0x04});
    EXPECT_EQ(connection->readInputReport(), (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x04}));
}

TEST_F(FifoReadTest, ARemovedDeviceEndsTheReadWithNothing) {
    auto connection = openRead(fixtures::kReadCollection, kReadCollectionUsagePage);
    ASSERT_TRUE(connection);
    auto read = std::async(std::launch::async, [&] { return connection->readInputReport(); });
    ::close(writer_);  // the FIFO hangs up as a removed hidraw node does
    writer_ = -1;
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(read.get());
    EXPECT_FALSE(connection->readInputReport());
}

TEST_F(FifoReadTest, InterruptWakesABlockedReadAndEndsLaterOnes) {
    auto connection = openRead(fixtures::kReadCollection, kReadCollectionUsagePage);
    ASSERT_TRUE(connection);
    auto read = std::async(std::launch::async, [&] { return connection->readInputReport(); });
    EXPECT_EQ(read.wait_for(50ms), std::future_status::timeout);
    connection->interrupt();
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(read.get());
    writeReport({0x06, 0x00});
    EXPECT_FALSE(connection->readInputReport());
}

TEST_F(FifoReadTest, AReadConnectionSendsNoFeatureReports) {
    auto connection = openRead(fixtures::kReadCollection, kReadCollectionUsagePage);
    ASSERT_TRUE(connection);
    const std::vector<std::uint8_t> report = {0x07, 0x20, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(connection->setFeatureReport(report));
}

TEST_F(HidrawBackendTest, WatchTellsArrivalAndRemovalOfHidrawNodesOnly) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<HidChange, std::string>> notices;
    auto backend = makeHidrawBackend(sysfs(), dev());
    auto watch = backend->watch([&](HidChange change, const std::string& path) {
        std::lock_guard lock(mutex);
        notices.emplace_back(change, path);
        changed.notify_all();
    });
    std::ofstream(dev() / "ttyUSB0") << "";
    std::ofstream(dev() / "hidraw4") << "";
    fs::remove(dev() / "hidraw4");

    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(
        lock, 5s, [&] { return !notices.empty() && notices.back().first == HidChange::Removed; }));
    const std::string node = (dev() / "hidraw4").string();
    EXPECT_EQ(notices.front(), std::make_pair(HidChange::Arrived, node));
    EXPECT_EQ(notices.back(), std::make_pair(HidChange::Removed, node));
    for (const auto& [change, path] : notices) {
        EXPECT_EQ(path, node);
    }
    lock.unlock();
    watch.reset();  // stops and joins the watching thread
}

}  // namespace
}  // namespace tarvik
