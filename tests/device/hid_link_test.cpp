#include "device/hid_link.h"

#include <gtest/gtest.h>

#include <set>

#include "core/mouse_identity.h"
#include "platform/virtual/virtual_mouse.h"

namespace tarvik {
namespace {

// A backend with a scripted list of collections. Opening records the path
// and access; paths in `unopenable` cannot be opened (no permission).
class ScriptedBackend : public HidBackend {
  public:
    struct Connection : HidConnection {
        bool setFeatureReport(std::span<const std::uint8_t>) override { return true; }
        std::optional<std::vector<std::uint8_t>> readInputReport() override { return {}; }
        void interrupt() override {}
    };

    std::vector<HidCollectionInfo> enumerate() override {
        ++enumerations;
        return list;
    }
    std::unique_ptr<HidConnection> open(const HidCollectionInfo& info, HidAccess access,
                                        HidProblem* problem) override {
        opened.push_back(info.path + (access == HidAccess::Read ? " read" : " write"));
        if (unopenable.contains(info.path)) {
            if (problem) {
                *problem = {HidProblemReason::PermissionDenied, info.path, "Permission denied"};
            }
            return nullptr;
        }
        return std::make_unique<Connection>();
    }
    std::unique_ptr<HidWatch> watch(ChangeNotice) override { return nullptr; }

    std::vector<HidCollectionInfo> list;
    std::set<std::string> unopenable;
    std::vector<std::string> opened;
    int enumerations = 0;
};

HidCollectionInfo collection(std::string path, std::uint16_t usagePage,
                             std::uint16_t vendor = kMouseVendorId,
                             std::uint16_t product = kMouseProductId) {
    HidCollectionInfo info;
    info.path = std::move(path);
    info.vendorId = vendor;
    info.productId = product;
    info.usagePage = usagePage;
    info.usage = 1;
    info.featureReportLength = usagePage == kWriteCollectionUsagePage ? 9 : 0;
    info.inputReportLength = usagePage == kReadCollectionUsagePage ? 9 : 0;
    return info;
}

const HidCollectionInfo kKeyboard = collection("/dev/hidraw0", 0x0001, 0x046D, 0xC31C);
const HidCollectionInfo kMousePointer = collection("/dev/hidraw1", 0x0001);
const HidCollectionInfo kRead = collection("/dev/hidraw2", kReadCollectionUsagePage);
const HidCollectionInfo kWrite = collection("/dev/hidraw3", kWriteCollectionUsagePage);

TEST(HidLinkTest, DiscoveryOpensTheFirstReadAndWriteCollectionsInEitherOrder) {
    struct Case {
        const char* name;
        std::vector<HidCollectionInfo> list;
        std::vector<std::string> opened;
        std::string devicePath;
    };
    const HidCollectionInfo secondRead = collection("/dev/hidraw7", kReadCollectionUsagePage);
    const Case cases[] = {
        {"read first",
         {kKeyboard, kMousePointer, kRead, kWrite},
         {"/dev/hidraw2 read", "/dev/hidraw3 write"},
         "/dev/hidraw3"},
        {"write first",
         {kWrite, kKeyboard, kRead},
         {"/dev/hidraw3 write", "/dev/hidraw2 read"},
         "/dev/hidraw2"},
        {"stops at the pair",
         {kRead, kWrite, secondRead, kMousePointer},
         {"/dev/hidraw2 read", "/dev/hidraw3 write"},
         "/dev/hidraw3"},
        {"second read collection ignored",
         {kRead, secondRead, kWrite},
         {"/dev/hidraw2 read", "/dev/hidraw3 write"},
         "/dev/hidraw3"},
    };
    for (const Case& c : cases) {
        ScriptedBackend backend;
        backend.list = c.list;
        HidLink link(backend);
        EXPECT_TRUE(link.discover()) << c.name;
        EXPECT_EQ(backend.opened, c.opened) << c.name;
        EXPECT_EQ(link.devicePath(), c.devicePath) << c.name;
        EXPECT_TRUE(link.writeConnectionValid()) << c.name;
        EXPECT_EQ(link.featureReportLength(), 9u) << c.name;
    }
}

TEST(HidLinkTest, OtherDevicesAreLookedAtAndIgnored) {
    ScriptedBackend backend;
    backend.list = {kKeyboard};
    HidLink link(backend);
    EXPECT_FALSE(link.discover());
    EXPECT_TRUE(backend.opened.empty());
    EXPECT_FALSE(link.writeConnectionValid());
    EXPECT_FALSE(link.sendFeatureReport(std::vector<std::uint8_t>{7, 0x20}));
}

TEST(HidLinkTest, AMouseWithoutOneCollectionIsConnectedWithTheOtherMissing) {
    ScriptedBackend backend;
    // The keyboard after the mouse does not make the mouse disappear.
    backend.list = {kMousePointer, kRead, kKeyboard};
    HidLink link(backend);
    EXPECT_TRUE(link.discover());
    EXPECT_FALSE(link.writeConnectionValid());
    EXPECT_EQ(link.devicePath(), "/dev/hidraw2");
}

TEST(HidLinkTest, ACollectionThatCannotBeOpenedStillCompletesThePair) {
    ScriptedBackend backend;
    backend.list = {kWrite, kRead, collection("/dev/hidraw9", kWriteCollectionUsagePage)};
    backend.unopenable = {"/dev/hidraw3"};
    HidLink link(backend);
    EXPECT_TRUE(link.discover());
    EXPECT_FALSE(link.writeConnectionValid()) << "no second try on another write collection";
    EXPECT_EQ(backend.opened.size(), 2u);
}

TEST(HidLinkTest, ARefusedOpenIsKeptWithItsReasonForEachConnection) {
    const HidProblemReason reasons[] = {HidProblemReason::PermissionDenied,
                                        HidProblemReason::NoSuchDevice, HidProblemReason::Busy,
                                        HidProblemReason::Other};
    for (const HidProblemReason reason : reasons) {
        for (const HidAccess refused : {HidAccess::Read, HidAccess::Write}) {
            const bool reading = refused == HidAccess::Read;
            VirtualMouse::Options options;
            (reading ? options.refuseReads : options.refuseWrites) = reason;
            VirtualMouse mouse(options);
            HidLink link(mouse);
            EXPECT_TRUE(link.discover()) << "the mouse is there all the same";
            EXPECT_EQ(link.readConnectionValid(), !reading);
            EXPECT_EQ(link.writeConnectionValid(), reading);
            const auto problem = reading ? link.readProblem() : link.writeProblem();
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->reason, reason);
            EXPECT_EQ(problem->path, VirtualMouse::kPath);
            EXPECT_FALSE(problem->detail.empty());
            EXPECT_FALSE(reading ? link.writeProblem() : link.readProblem());
        }
    }
}

TEST(HidLinkTest, ProblemsAreThoseOfTheLastDiscovery) {
    ScriptedBackend backend;
    backend.list = {kMousePointer, kRead};
    backend.unopenable = {kRead.path};
    HidLink link(backend);
    ASSERT_TRUE(link.discover());
    EXPECT_EQ(link.readProblem()->reason, HidProblemReason::PermissionDenied);
    // A mouse that lists no write collection: nothing was refused, it is missing.
    EXPECT_EQ(link.writeProblem(),
              (HidProblem{HidProblemReason::NoSuchDevice, kRead.path,
                          "the mouse lists no collection for feature reports"}));

    backend.list = {kRead, kWrite};
    backend.unopenable.clear();
    ASSERT_TRUE(link.discover());
    EXPECT_FALSE(link.readProblem());
    EXPECT_FALSE(link.writeProblem());

    backend.list = {kKeyboard};
    EXPECT_FALSE(link.discover());
    EXPECT_FALSE(link.readProblem()) << "no mouse, nothing refused";
    EXPECT_FALSE(link.writeProblem());
}

TEST(HidLinkTest, DevicesThatCouldNotBeLookedAtAreKept) {
    VirtualMouse::Options options;
    options.plugged = false;
    options.unreadableDevices = {{HidProblemReason::PermissionDenied,
                                  "/sys/class/hidraw/hidraw4/device/uevent", "Permission denied"}};
    VirtualMouse mouse(options);
    HidLink link(mouse);
    EXPECT_FALSE(link.discover());
    EXPECT_EQ(link.enumerationProblems(), options.unreadableDevices);
}

TEST(HidLinkTest, AnArrivalTriesARefusedOpenAgain) {
    // udev sets the permissions of a new node a moment after it appears.
    ScriptedBackend backend;
    backend.list = {kRead, kWrite};
    backend.unopenable = {kWrite.path};
    HidLink link(backend);
    link.watchChanges([] {});
    ASSERT_TRUE(link.discover());
    ASSERT_FALSE(link.writeConnectionValid());

    backend.unopenable.clear();
    link.handleChange(HidChange::Arrived, kWrite.path);
    EXPECT_TRUE(link.writeConnectionValid());
    EXPECT_FALSE(link.writeProblem());
    EXPECT_EQ(backend.enumerations, 2);

    link.handleChange(HidChange::Arrived, kWrite.path);
    EXPECT_EQ(backend.enumerations, 2) << "nothing left to try again";
}

TEST(HidLinkTest, SharedNodeGivesBothConnectionsOnOnePath) {
    ScriptedBackend backend;
    HidCollectionInfo read = kRead, write = kWrite;
    write.path = read.path;
    write.collection = 1;
    backend.list = {read, write};
    HidLink link(backend);
    EXPECT_TRUE(link.discover());
    EXPECT_EQ(backend.opened,
              (std::vector<std::string>{"/dev/hidraw2 read", "/dev/hidraw2 write"}));
}

TEST(HidLinkTest, RemovalOfTheMouseInAnyCaseDisconnectsOthersDoNot) {
    ScriptedBackend backend;
    backend.list = {collection("\\\\?\\HID#VID_18F8&PID_0F99&MI_01#a", kReadCollectionUsagePage),
                    collection("\\\\?\\HID#VID_18F8&PID_0F99&MI_02#b", kWriteCollectionUsagePage)};
    HidLink link(backend);
    int removals = 0;
    link.watchChanges([&] { ++removals; });
    ASSERT_TRUE(link.discover());

    link.handleChange(HidChange::Removed, "\\\\?\\HID#VID_046D&PID_C31C#c");
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(removals, 0);

    link.handleChange(HidChange::Removed, "\\\\?\\hid#vid_18f8&pid_0f99&mi_02#B");
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(removals, 1);
}

TEST(HidLinkTest, ArrivalRediscoversOnlyWhileNotConnected) {
    ScriptedBackend backend;
    HidLink link(backend);
    link.watchChanges([] {});
    EXPECT_FALSE(link.discover());

    backend.list = {kRead, kWrite};
    link.handleChange(HidChange::Arrived, kRead.path);
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(backend.enumerations, 2);

    link.handleChange(HidChange::Arrived, "/dev/hidraw8");
    EXPECT_EQ(backend.enumerations, 2) << "an arrival while connected does nothing";
}

TEST(HidLinkTest, VirtualMouseUnplugAndPlugGoThroughTheWatch) {
    VirtualMouse mouse;
    HidLink link(mouse);
    std::atomic<int> removals = 0;
    link.watchChanges([&] { ++removals; });
    ASSERT_TRUE(link.discover());
    mouse.unplug();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(link.sendFeatureReport(std::vector<std::uint8_t>{7, 0x20}));

    mouse.plug();
    EXPECT_TRUE(link.connected());
    EXPECT_TRUE(link.sendFeatureReport(std::vector<std::uint8_t>{7, 0x20}));
    EXPECT_EQ(mouse.featureReports().size(), 1u);
}

TEST(HidLinkTest, StopReadingWakesAWaitingReader) {
    VirtualMouse::Options unplugged;
    unplugged.plugged = false;
    VirtualMouse mouse(unplugged);
    HidLink link(mouse);
    std::uint64_t generation = 0;
    std::thread reader([&] { EXPECT_EQ(link.waitForReadConnection(generation), nullptr); });
    link.stopReading();
    reader.join();
}

}  // namespace
}  // namespace tarvik
