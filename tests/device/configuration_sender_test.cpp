#include "device/configuration_sender.h"

#include <gtest/gtest.h>

#include "platform/virtual/recording_desktop_settings.h"
#include "platform/virtual/virtual_mouse.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class RecordingEvents : public ProgramEvents {
  public:
    void redraw() override { calls.push_back("redraw"); }
    void driverStateChanged() override { calls.push_back("state"); }
    std::vector<std::string> calls;
};

class ConfigurationSenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.load();
        ASSERT_TRUE(link.discover());
    }
    std::vector<std::string> sendAndListReports(const DeviceSettings& settings) {
        store.state().settings = settings;
        mouse.clearFeatureReports();
        sender.sendConfiguration();
        return hexReports(mouse.featureReports());
    }
    IniDocument settingsOnDisk() const { return loadIniFileOrEmpty(store.settingsFile()); }

    TempFolder folder;
    ConfigurationStore store{folder.path() / "config.ini"};
    VirtualMouse mouse;
    HidLink link{mouse};
    DriverState driver;
    RecordingDesktopSettings desktop;
    RecordingEvents hooks;
    ConfigurationSender sender{store, link, driver, &desktop, &hooks};
};

TEST_F(ConfigurationSenderTest, TheDefaultConfigurationGivesTheMouseExactlyThese) {
    const std::vector<std::string> reports = sendAndListReports(DeviceSettings{});
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "07 10 01 01 00 00 00 00 00",
                           "07 10 02 02 00 00 00 00 00",
                           "07 10 03 03 00 00 00 00 00",
                           "07 10 05 05 00 00 00 00 00",
                           "07 10 04 04 00 00 00 00 00",
                           "07 10 06 1F 00 00 00 00 00",
                           "07 10 08 1F 00 00 00 00 00",
                           "07 10 09 09 00 00 00 00 00",
                           "07 11 00 00 00 00 00 00 00",
                           "07 09 00 90 00 00 00 00 00",
                           "07 12 06 00 00 00 00 00 00",
                       }));
    EXPECT_FALSE(driver.driverWorking);
    EXPECT_EQ(driver.activationButton, 6);
    EXPECT_TRUE(driver.activationPromptVisible);
    EXPECT_TRUE(driver.blinkStarted);
    EXPECT_TRUE(driver.blinkRunning);
    EXPECT_EQ(store.state().dpiStep, (std::array<std::int32_t, 8>{0, 0, 0, 0, 0, -1, 1, 0}));
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"redraw", "state"}));
    EXPECT_EQ(desktop.changes(), (std::vector<std::string>{"pointer speed 8", "wheel lines 3"}));
}

TEST_F(ConfigurationSenderTest, EachFieldReachesItsReportByte) {
    struct Case {
        const char* name;
        void (*edit)(DeviceSettings&);
        std::size_t reportIndex;
        std::string report;
    };
    const Case cases[] = {
        {"wheel status 1", [](DeviceSettings& s) { s.wheelStatus = 1; }, 8,
         "07 11 01 00 00 00 00 00 00"},
        {"level 2, values 1 2 4 0, LED 3",
         [](DeviceSettings& s) {
             s.dpiLevel = 2;
             s.ledMode = 3;
         },
         9, "07 09 02 C3 00 00 00 00 00"},
        {"fire time 300", [](DeviceSettings& s) { s.fireTime = 300; }, 10,
         "07 12 25 00 00 00 00 00 00"},
        {"fire time 7", [](DeviceSettings& s) { s.fireTime = 7; }, 10,
         "07 12 00 00 00 00 00 00 00"},
        {"next configuration on button 8", [](DeviceSettings& s) { s.buttonFunction[7] = 40; }, 7,
         "07 10 09 1F 00 00 00 00 00"},
        {"a macro on button 4", [](DeviceSettings& s) { s.buttonFunction[3] = 45; }, 3,
         "07 10 05 1F 00 00 00 00 00"},
        {"a side function on button 2", [](DeviceSettings& s) { s.buttonFunction[1] = 23; }, 1,
         "07 10 02 0F 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        DeviceSettings settings;
        c.edit(settings);
        const auto reports = sendAndListReports(settings);
        ASSERT_GT(reports.size(), c.reportIndex) << c.name;
        EXPECT_EQ(reports[c.reportIndex], c.report) << c.name;
    }
}

TEST_F(ConfigurationSenderTest, DesktopSettingsFollowTheConfigurationWhenReadable) {
    DeviceSettings settings;
    settings.pointerSpeed = 9;
    settings.wheelSpeed = 0;
    sendAndListReports(settings);
    EXPECT_EQ(desktop.values().pointerSpeed, 18);
    EXPECT_EQ(desktop.values().wheelScrollLines, 1);

    RecordingDesktopSettings unreadable({std::nullopt, std::nullopt});
    ConfigurationSender other(store, link, driver, &unreadable, nullptr);
    other.sendConfiguration();
    EXPECT_TRUE(unreadable.changes().empty());
}

// The window and `tarvikctl status` say what the desktop did not take, as
// the last send step found it.
TEST_F(ConfigurationSenderTest, RemembersWhatTheDesktopCouldNotApply) {
    EXPECT_EQ(sender.desktopLimits(), DesktopLimits{});
    const DesktopLimits limits{DesktopLimit::MouseNotLibinput, DesktopLimit::NoWheelSetting};
    desktop.setLimits(limits);
    sender.sendConfiguration();
    EXPECT_EQ(sender.desktopLimits(), limits);
    desktop.setLimits({});
    sender.sendConfiguration();
    EXPECT_EQ(sender.desktopLimits(), DesktopLimits{});
}

TEST_F(ConfigurationSenderTest, WithoutHostButtonsTheDriverKeepsWorking) {
    DeviceSettings settings;
    settings.buttonFunction = {1, 2, 3, 5, 4, 11, 12, 13};
    driver.driverWorking = false;  // a wait of an earlier send step ends
    sendAndListReports(settings);
    EXPECT_TRUE(driver.driverWorking);
    EXPECT_FALSE(driver.activationPromptVisible);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"redraw", "state"}));
}

TEST_F(ConfigurationSenderTest, TheBlinkStartsOncePerWait) {
    sendAndListReports(DeviceSettings{});
    EXPECT_TRUE(driver.blinkRunning);
    driver.blinkRunning = false;  // the window's blink has ended meanwhile
    DeviceSettings settings;
    settings.buttonFunction = {1, 40, 3, 5, 4, 18, 17, 13};
    sendAndListReports(settings);
    EXPECT_EQ(driver.activationButton, 2) << "the lowest host-function button";
    EXPECT_FALSE(driver.blinkRunning) << "no second blink for the same wait";
}

TEST_F(ConfigurationSenderTest, AConfigurationWithoutLeftClickGivesItToButtonOne) {
    DeviceSettings settings;
    settings.buttonFunction = {2, 3, 17, 5, 4, 18, 17, 13};
    const auto reports = sendAndListReports(settings);
    EXPECT_EQ(reports[0], "07 10 01 01 00 00 00 00 00");
    EXPECT_EQ(store.state().settings.buttonFunction[0], 1);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config1").buttonFunction[0], 1);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config6").buttonFunction[0], 1);
}

TEST_F(ConfigurationSenderTest, CodesWithoutADeviceValueAreSkippedAndDoNotWait) {
    DeviceSettings settings;
    settings.buttonFunction = {1, 2, 3, 5, 4, 8, 53, 13};
    const auto reports = sendAndListReports(settings);
    EXPECT_EQ(reports.size(), 9u);
    EXPECT_EQ(reports[5], "07 10 09 09 00 00 00 00 00");
    EXPECT_TRUE(driver.driverWorking);
    EXPECT_EQ(store.state().dpiStep[5], 0);
}

TEST_F(ConfigurationSenderTest, StoresCurConfigTheLastSentCopyAndTheConfiguration) {
    store.select(3);
    store.state().settings.fireTime = 88;
    sender.sendConfiguration();
    const IniDocument doc = settingsOnDisk();
    EXPECT_EQ(doc.readInt("Init", "CurConfig", 5), 3);
    EXPECT_EQ(readConfiguration(doc, "Config6").fireTime, 88);
    EXPECT_EQ(readConfiguration(doc, "Config3").fireTime, 88);
    EXPECT_FALSE(doc.hasSection("Config1"));
}

TEST_F(ConfigurationSenderTest, SendStepCopiesTheActiveValuesAndRecomputesDpiSteps) {
    DeviceSettings settings;
    settings.dpiValue = {4, 3, 2, 1};
    settings.ledMode = 2;
    store.state().load(DeviceSettings{});
    store.state().settings = settings;
    sender.sendConfiguration();
    EXPECT_EQ(store.state().activeDpiValue, settings.dpiValue);
    EXPECT_EQ(store.state().activeLedMode, 2);
}

TEST_F(ConfigurationSenderTest, SingleReports) {
    mouse.clearFeatureReports();
    EXPECT_TRUE(sender.sendDpiLevel(1, 2, 3));
    EXPECT_TRUE(sender.sendShutdown());
    EXPECT_EQ(
        hexReports(mouse.featureReports()),
        (std::vector<std::string>{"07 09 01 A3 00 00 00 00 00", "07 20 00 00 00 00 00 00 00"}));
}

// The mouse, unplugged in the middle of a send step after `after` reports.
class UnpluggingMouse : public HidBackend {
  public:
    UnpluggingMouse(VirtualMouse& mouse, int after) : mouse_(mouse), after_(after) {}
    std::vector<HidCollectionInfo> enumerate() override { return mouse_.enumerate(); }
    std::unique_ptr<HidConnection> open(const HidCollectionInfo& info, HidAccess access,
                                        HidProblem* problem) override {
        struct Connection : HidConnection {
            Connection(std::unique_ptr<HidConnection> wrapped, UnpluggingMouse& mouse)
                : inner(std::move(wrapped)), owner(mouse) {}
            bool setFeatureReport(std::span<const std::uint8_t> report) override {
                if (owner.after_-- == 0) {
                    owner.mouse_.unplug();
                }
                return inner->setFeatureReport(report);
            }
            std::optional<std::vector<std::uint8_t>> readInputReport() override {
                return inner->readInputReport();
            }
            void interrupt() override { inner->interrupt(); }
            std::unique_ptr<HidConnection> inner;
            UnpluggingMouse& owner;
        };
        auto inner = mouse_.open(info, access, problem);
        return inner ? std::make_unique<Connection>(std::move(inner), *this) : nullptr;
    }
    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        return mouse_.watch(std::move(notice));
    }

  private:
    VirtualMouse& mouse_;
    int after_;
};

TEST_F(ConfigurationSenderTest, ARemovalDuringTheSendStepLeavesAConsistentState) {
    UnpluggingMouse unplugging(mouse, 4);
    HidLink removedLink(unplugging);
    int removals = 0;
    removedLink.watchChanges([&] { ++removals; });
    ASSERT_TRUE(removedLink.discover());
    ConfigurationSender removedSender(store, removedLink, driver, &desktop, nullptr);
    mouse.clearFeatureReports();
    store.state().settings.fireTime = 120;

    const SendResult result = removedSender.sendConfiguration();
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(removedLink.connected());
    EXPECT_EQ(result.reportsSent, 4);
    EXPECT_EQ(result.reportsFailed, 7);
    EXPECT_EQ(mouse.featureReports().size(), 4u);
    // The host side is updated all the same, and stored once.
    EXPECT_TRUE(result.settingsFileWritten);
    EXPECT_EQ(driver.activationButton, 6);
    EXPECT_EQ(store.state().dpiStep[6], 1);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config1").fireTime, 120);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config6").fireTime, 120);
}

TEST_F(ConfigurationSenderTest, WithoutAWriteConnectionOnlyTheButtonReportsAreSkipped) {
    VirtualMouse readOnly;
    struct NoWrite : HidBackend {
        explicit NoWrite(VirtualMouse& m) : mouse(m) {}
        std::vector<HidCollectionInfo> enumerate() override { return mouse.enumerate(); }
        std::unique_ptr<HidConnection> open(const HidCollectionInfo& info, HidAccess access,
                                            HidProblem* problem) override {
            return access == HidAccess::Write ? nullptr : mouse.open(info, access, problem);
        }
        std::unique_ptr<HidWatch> watch(ChangeNotice) override { return nullptr; }
        VirtualMouse& mouse;
    } backend(readOnly);
    HidLink noWrite(backend);
    ASSERT_TRUE(noWrite.discover());
    ConfigurationSender s(store, noWrite, driver, nullptr, nullptr);
    const SendResult result = s.sendConfiguration();
    EXPECT_EQ(result.reportsSent, 0);
    EXPECT_EQ(result.reportsFailed, 3) << "wheel, DPI and fire time are attempted";
    EXPECT_FALSE(driver.driverWorking);
    EXPECT_FALSE(s.sendShutdown());
}

}  // namespace
}  // namespace tarvik
