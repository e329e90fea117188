// The device commands of tarvikctl, in-process against the virtual mouse and
// the recording fakes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli/tarvikctl.h"
#include "core/factory_macros.h"
#include "core/macro_store.h"
#include "platform/virtual/manual_clock.h"
#include "platform/virtual/recording_desktop_settings.h"
#include "platform/virtual/recording_input_synth.h"
#include "platform/virtual/recording_launcher.h"
#include "platform/virtual/virtual_mouse.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/platform/owner_test_support.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The services the test owns, lent to one command.
struct BorrowedBackend : HidBackend {
    explicit BorrowedBackend(HidBackend& b) : backend(b) {}
    std::vector<HidCollectionInfo> enumerate() override { return backend.enumerate(); }
    std::vector<HidProblem> lastEnumerationProblems() const override {
        return backend.lastEnumerationProblems();
    }
    std::unique_ptr<HidConnection> open(const HidCollectionInfo& c, HidAccess a,
                                        HidProblem* p) override {
        return backend.open(c, a, p);
    }
    std::unique_ptr<HidWatch> watch(ChangeNotice n) override { return backend.watch(std::move(n)); }
    HidBackend& backend;
};
struct BorrowedSynth : InputSynth {
    explicit BorrowedSynth(InputSynth& s) : synth(s) {}
    void key(const KeyStroke& k) override { synth.key(k); }
    void mouseButton(MouseButton b, bool down) override { synth.mouseButton(b, down); }
    std::uint16_t scanCodeOf(std::uint8_t vk) const override { return synth.scanCodeOf(vk); }
    bool available() const override { return true; }
    InputSynth& synth;
};
struct BorrowedLauncher : Launcher {
    explicit BorrowedLauncher(Launcher& l) : launcher(l) {}
    bool launch(LaunchTarget t) override { return launcher.launch(t); }
    bool lockScreen() override { return launcher.lockScreen(); }
    bool openWebAddress(const std::string& a) override { return launcher.openWebAddress(a); }
    Launcher& launcher;
};
struct BorrowedDesktop : DesktopSettings {
    explicit BorrowedDesktop(DesktopSettings& d) : desktop(d) {}
    std::optional<int> pointerSpeed() override { return desktop.pointerSpeed(); }
    bool setPointerSpeed(int s) override { return desktop.setPointerSpeed(s); }
    std::optional<int> wheelScrollLines() override { return desktop.wheelScrollLines(); }
    bool setWheelScrollLines(int l) override { return desktop.setWheelScrollLines(l); }
    void restoreOriginal() override { desktop.restoreOriginal(); }
    DesktopLimit pointerSpeedLimit() const override { return desktop.pointerSpeedLimit(); }
    DesktopLimit wheelScrollLinesLimit() const override { return desktop.wheelScrollLinesLimit(); }
    DesktopSettings& desktop;
};
struct BorrowedClock : Clock {
    explicit BorrowedClock(Clock& c) : clock(c) {}
    TimePoint now() const override { return clock.now(); }
    void sleepUntil(TimePoint t) override { clock.sleepUntil(t); }
    Clock& clock;
};

// Output that a test may read while `run` writes it on another thread.
class SharedOutput : public std::stringbuf {
  public:
    std::string text() {
        std::lock_guard lock(mutex_);
        return str();
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::overflow(c);
    }

  private:
    std::recursive_mutex mutex_;  // xsputn may call overflow
};

struct Result {
    int status;
    std::string out, err;
};

class DeviceCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IniDocument doc;
        writeCurConfig(doc, 1);
        writeUiLanguage(doc, UiLanguage::English);
        writeConfiguration(doc, configurationSection(1), DeviceSettings{});
        DeviceSettings third;
        third.fireTime = 240;
        writeConfiguration(doc, configurationSection(3), third);
        ASSERT_TRUE(saveIniFile(settingsFile(), doc));
        devices.hidBackend = [this] { return std::make_unique<BorrowedBackend>(mouse); };
        devices.inputSynth = [this] { return std::make_unique<BorrowedSynth>(synth); };
        devices.launcher = [this] { return std::make_unique<BorrowedLauncher>(launcher); };
        devices.desktopSettings = [this] { return std::make_unique<BorrowedDesktop>(desktop); };
        devices.clock = [this] { return std::make_unique<BorrowedClock>(clock); };
        devices.stop = &stop;
    }

    fs::path settingsFile() const { return folder.path() / "config.ini"; }
    Result run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runTarvikctl(args, {folder.path()}, out, err, devices);
        return {status, out.str(), err.str()};
    }
    std::vector<std::string> reports() const { return hexReports(mouse.featureReports()); }
    IniDocument settingsOnDisk() const { return loadIniFileOrEmpty(settingsFile()); }
    void saveFactoryMacros() {
        fs::create_directories(folder.path() / "skins" / "INI_EN");
        MacroStore factory;
        factory.loadFrom(factoryMacros(UiLanguage::English));
        ASSERT_TRUE(saveMacroFile(factory, folder.path() / "skins" / "INI_EN" / "defMacro.dat"));
    }
    void saveMacros(const std::vector<MacroRecord>& records) {
        MacroStore store;
        store.loadFrom(records);
        ASSERT_TRUE(saveMacroFile(store, folder.path() / "Macro_EN.dat"));
    }

    TempFolder folder;
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth{&clock};
    RecordingLauncher launcher;
    RecordingDesktopSettings desktop;
    StopSignal stop;
    DeviceServices devices;
};

TEST_F(DeviceCommandsTest, SendWritesTheCurrentConfigurationIntoTheMouse) {
    const Result result = run({"send"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(reports(),
              (std::vector<std::string>{"07 10 01 01 00 00 00 00 00", "07 10 02 02 00 00 00 00 00",
                                        "07 10 03 03 00 00 00 00 00", "07 10 05 05 00 00 00 00 00",
                                        "07 10 04 04 00 00 00 00 00", "07 10 06 1F 00 00 00 00 00",
                                        "07 10 08 1F 00 00 00 00 00", "07 10 09 09 00 00 00 00 00",
                                        "07 11 00 00 00 00 00 00 00", "07 09 00 90 00 00 00 00 00",
                                        "07 12 06 00 00 00 00 00 00"}));
    EXPECT_TRUE(settingsOnDisk().hasSection("Config6"));
    EXPECT_EQ(desktop.values().pointerSpeed, 8);
}

TEST_F(DeviceCommandsTest, WithoutTheMouseNothingIsWrittenOrSent) {
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "exported.ini",
                                      "[Config7]\r\nK1=1\r\nFIRE_TIME=99\r\n"));
    saveFactoryMacros();
    const std::string before = *readFileBytes(settingsFile());
    const std::vector<std::vector<std::string>> commands = {
        {"send"},  {"select", "2"}, {"set", "FIRE_TIME=80"}, {"import", "exported.ini"},
        {"reset"}, {"run"}};
    struct Setup {
        const char* name;
        std::function<void()> apply;
        std::string detail;
    };
    const Setup setups[] = {
        {"unplugged", [&] { mouse.unplug(); }, ""},
        {"no HID backend", [&] { devices.hidBackend = nullptr; }, ""},
        {"virtual mouse not reachable",
         [&] {
             devices.virtualMouse = [](const std::string& address, std::string& error) {
                 error = "No virtual mouse at " + address;
                 return std::unique_ptr<HidBackend>();
             };
         },
         "No virtual mouse at /tmp/none\n"},
    };
    for (const Setup& setup : setups) {
        setup.apply();
        for (std::vector<std::string> args : commands) {
            if (args[0] == "import") {
                args[1] = pathToUtf8(folder.path() / args[1]);
            }
            args.insert(args.begin(), {"--virtual-mouse", "/tmp/none"});
            if (setup.detail.empty()) {
                args.erase(args.begin(), args.begin() + 2);
            }
            const Result result = run(args);
            EXPECT_EQ(result.status, 1) << setup.name << ' ' << args.back();
            EXPECT_EQ(result.err, "tarvikctl: Please plug-in【TARVIK】USB Mouse\n" + setup.detail)
                << setup.name << ' ' << args.back();
            EXPECT_EQ(*readFileBytes(settingsFile()), before) << setup.name << ' ' << args.back();
        }
    }
    EXPECT_FALSE(fs::exists(folder.path() / "Macro_EN.dat"));
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_TRUE(synth.events().empty());
    EXPECT_TRUE(desktop.changes().empty());
}

TEST_F(DeviceCommandsTest, SelectMakesAConfigurationCurrentAndSendsIt) {
    EXPECT_EQ(run({"select", "3"}).status, 0);
    EXPECT_EQ(settingsOnDisk().readInt("Init", "CurConfig", 5), 3);
    EXPECT_EQ(reports().back(), "07 12 1E 00 00 00 00 00 00");
    EXPECT_EQ(run({"select", "6"}).status, 2);
    EXPECT_EQ(run({"select", "+3"}).status, 2);
}

TEST_F(DeviceCommandsTest, SetKeepsToWhatTheWindowCanProduce) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"set", "K1=2"}, 2, "left click"},
        {{"set", "K1=2", "K3=1"}, 0, ""},
        {{"set", "K2=41"}, 2, "K2 must be a button function"},
        {{"set", "K2=7"}, 2, "K2 must be a button function"},
        {{"set", "K2=0"}, 2, "K2 must be a button function"},
        {{"set", "FIRE_TIME=301"}, 2, "FIRE_TIME must be 0 to 300"},
        {{"set", "FIRE_TIME=12x"}, 2, "not a number"},
        {{"set", "LED_STATUS=4"}, 2, "0 to 3"},
        {{"set", "DPI_SET_EN1=0"}, 2, "DPI_LEVEL 0 is not an enabled level"},
        {{"set", "DPI_SET_EN1=0", "DPI_SET_EN2=0", "DPI_SET_EN3=0", "DPI_SET_EN4=0"},
         2,
         "at least one DPI level"},
        {{"set", "DPI_SET_EN1=0", "DPI_LEVEL=1"}, 0, ""},
        {{"set", "SPEED=3"}, 2, "unknown key"},
        {{"set", "=3"}, 2, "unknown key \"\""},
        {{"set", "FIRE_TIME"}, 2, "KEY=VALUE"},
        {{"set"}, 2, "KEY=VALUE"},
    };
    for (const Case& c : cases) {
        mouse.clearFeatureReports();
        const std::string before = *readFileBytes(settingsFile());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.args.back() << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.status != 0) {
            EXPECT_EQ(*readFileBytes(settingsFile()), before) << c.args.back();
            EXPECT_TRUE(mouse.featureReports().empty()) << c.args.back();
        }
    }
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config1").dpiLevel, 1);
}

TEST_F(DeviceCommandsTest, SetChangesTheConfigurationThenSendsIt) {
    MacroRecord macro;
    macro.setName("m");
    saveMacros({macro});
    const Result result = run({"set", "fire_time=120", "K8=41", "DPI_SPEED=9", "MACRO_MODE2=1"});
    ASSERT_EQ(result.status, 0) << result.err;
    const DeviceSettings stored = readConfiguration(settingsOnDisk(), "Config1");
    EXPECT_EQ(stored.fireTime, 120);
    EXPECT_EQ(stored.buttonFunction[7], 41);
    EXPECT_EQ(stored.macroMode, 1);
    EXPECT_EQ(reports()[7], "07 10 09 1F 00 00 00 00 00");
    EXPECT_EQ(reports().back(), "07 12 0F 00 00 00 00 00 00");
    EXPECT_EQ(desktop.values().pointerSpeed, 18);
}

TEST_F(DeviceCommandsTest, ImportSendsTheExportedConfiguration) {
    const fs::path exported = folder.path() / "exported.ini";
    ASSERT_TRUE(replaceFileAtomically(exported,
                                      "[Config7]\r\nK1=1\r\nK2=38\r\nDPI_SET_EN1=1\r\n"
                                      "FIRE_TIME=16\r\n"));
    ASSERT_EQ(run({"import", pathToUtf8(exported)}).status, 0);
    EXPECT_EQ(reports()[1], "07 10 02 1F 00 00 00 00 00");
    EXPECT_EQ(reports().back(), "07 12 02 00 00 00 00 00 00");
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config1").fireTime, 16);

    const Result missing = run({"import", pathToUtf8(folder.path() / "none.ini")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

TEST_F(DeviceCommandsTest, ResetRestoresFactoryConfigurationsAndMacrosThenSends) {
    saveFactoryMacros();
    ASSERT_EQ(run({"set", "FIRE_TIME=200"}).status, 0);
    mouse.clearFeatureReports();

    ASSERT_EQ(run({"reset"}).status, 0);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config1").fireTime, 50);
    MacroStore reset;
    ASSERT_EQ(loadMacroFile(reset, folder.path() / "Macro_EN.dat"), MacroFileStatus::Loaded);
    EXPECT_EQ(reset.macros(), factoryMacros(UiLanguage::English));
    EXPECT_EQ(reports().size(), 11u);
}

TEST_F(DeviceCommandsTest, ResetWithoutFactoryMacrosWritesNothing) {
    const std::string before = *readFileBytes(settingsFile());
    const Result result = run({"reset"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no factory macro file"), std::string::npos);
    EXPECT_EQ(*readFileBytes(settingsFile()), before);
    EXPECT_TRUE(mouse.featureReports().empty());
}

TEST_F(DeviceCommandsTest, AMouseThatCannotBeOpenedIsToldWithTheReason) {
#ifdef _WIN32
    const std::string permission = "no permission on virtual://tarvik-mouse: Permission denied";
#else
    const std::string permission =
        "no permission on virtual://tarvik-mouse: install the udev rule of the package, which "
        "gives the logged-in user access to the mouse, then plug the mouse in again";
#endif
    const std::string busy = "virtual://tarvik-mouse is in use by another program";
    struct Case {
        std::string command;
        std::optional<HidProblemReason> refuseReads, refuseWrites;
        std::string message;
    };
    const Case cases[] = {
        {"send", std::nullopt, HidProblemReason::PermissionDenied, permission},
        {"send", std::nullopt, HidProblemReason::Busy, busy},
        {"send", std::nullopt, HidProblemReason::Other,
         "cannot open virtual://tarvik-mouse: Input/output error"},
        {"run", HidProblemReason::PermissionDenied, std::nullopt, permission},
        {"run", HidProblemReason::Busy, std::nullopt, busy},
        // Last, as it writes the settings: a send needs no reading.
        {"send", HidProblemReason::Busy, std::nullopt, ""},
    };
    const std::string before = *readFileBytes(settingsFile());
    for (const Case& c : cases) {
        VirtualMouse::Options options;
        options.refuseReads = c.refuseReads;
        options.refuseWrites = c.refuseWrites;
        VirtualMouse refusing(options);
        devices.hidBackend = [&] { return std::make_unique<BorrowedBackend>(refusing); };
        const Result result = run({c.command});
        if (c.message.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_EQ(result.err, "tarvikctl: " + c.message + "\n");
        EXPECT_EQ(*readFileBytes(settingsFile()), before) << c.message;
    }
}

// udev gives a new node its permissions a moment after it appears: a first
// open refused then is tried again, whether the change is told (an arrival
// notice) or not (a real kernel's /dev tells nothing of it), and the send
// goes through.
TEST_F(DeviceCommandsTest, AnOpenRefusedUntilUdevGivesAccessIsTriedAgain) {
    for (const bool told : {true, false}) {
        VirtualMouse::Options options;
        options.refuseWrites = HidProblemReason::PermissionDenied;
        VirtualMouse refusing(options);
        devices.hidBackend = [&] { return std::make_unique<BorrowedBackend>(refusing); };
        std::thread udev([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            refusing.permitOpens(told);
        });
        const Result result = run({"send"});
        udev.join();
        EXPECT_EQ(result.status, 0) << result.err << " told: " << told;
        EXPECT_EQ(refusing.featureReports().size(), 11u) << "told: " << told;
    }
}

TEST_F(DeviceCommandsTest, WithoutTheMouseDevicesThatCouldNotBeLookedAtAreNamed) {
    VirtualMouse::Options options;
    options.plugged = false;
    options.unreadableDevices = {
        {HidProblemReason::PermissionDenied, "/sys/class/hidraw/hidraw4/device/uevent",
         "Permission denied"},
        {HidProblemReason::NoSuchDevice, "/sys/class/hidraw/hidraw5/device/report_descriptor",
         "No such file or directory"}};
    VirtualMouse unplugged(options);
    devices.hidBackend = [&] { return std::make_unique<BorrowedBackend>(unplugged); };
    for (const char* command : {"send", "run"}) {
        const Result result = run({command});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "tarvikctl: Please plug-in【TARVIK】USB Mouse\n"
                  "could not look at /sys/class/hidraw/hidraw4/device/uevent: Permission denied\n"
                  "could not look at /sys/class/hidraw/hidraw5/device/report_descriptor: No such "
                  "file or directory\n")
            << command;
    }
}

#ifndef _WIN32
// When the owner's lock cannot be made (its folder is not usable), a driver
// may be running unseen: no command acts as the owner, none writes the files
// or the mouse behind its back, and each says why.
TEST_F(DeviceCommandsTest, WithoutTheOwnersLockNothingRunsOrChanges) {
    std::ofstream(folder.path() / "run") << "not a folder";
    devices.ownerChannel = [&] { return makeUnixOwnerChannel(folder.path() / "run"); };
    const auto before = readFileBytes(settingsFile());
    // A driver that did start would end at once, and with status 0.
    stop.request();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"run"}, {"set", "K2=32"}, {"select", "3"}, {"send"}, {"reset"}}) {
        const Result result = run(args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_NE(result.err.find("cannot tell whether a driver already runs"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("is not a folder"), std::string::npos) << result.err;
    }
    EXPECT_EQ(readFileBytes(settingsFile()), before);
    EXPECT_TRUE(mouse.featureReports().empty());
}
#endif

TEST_F(DeviceCommandsTest, StatusNamesTheKeyboardLayoutAndWhereItCameFrom) {
    struct NamedLayout final : KeyboardLayout {
        std::optional<LayoutKey> keyOf(std::uint8_t) override { return std::nullopt; }
        std::optional<std::uint8_t> virtualKeyOf(std::uint16_t) override { return std::nullopt; }
        LayoutDescription describe() override {
            return {"French", LayoutSource::SystemFile, "/etc/default/keyboard"};
        }
    };
    devices.keyboardLayout = [] { return std::make_unique<NamedLayout>(); };
    const Result status = run({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("keyboard layout for pressed and recorded keys: French (from "
                              "/etc/default/keyboard)\n"),
              std::string::npos)
        << status.out;
}

class RunCommandTest : public DeviceCommandsTest {
  protected:
    ~RunCommandTest() override {
        if (thread.joinable()) {  // a failed test: end the run all the same
            stop.request();
            thread.join();
        }
    }
    void startRun() {
        thread = std::thread([this] {
            std::ostream out(&output);
            std::ostringstream err;
            status = runTarvikctl({"run"}, {folder.path()}, out, err, devices);
            errors = err.str();
        });
    }
    int finish() {
        thread.join();
        return status;
    }
    // The engine takes the next press only once it has finished the last
    // action, which the test cannot see: a press that came too early is
    // dropped, and is made again.
    template <typename Effect>
    bool pressUntil(int button, Effect effect) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            mouse.press(button);
            if (waitUntil(effect, std::chrono::seconds(1))) {
                return true;
            }
        }
        return false;
    }
    bool printed(const std::string& text) {
        return waitUntil([&] { return output.text() == text; });
    }

    SharedOutput output;
    std::thread thread;
    int status = -1;
    std::string errors;
};

TEST_F(RunCommandTest, WaitsForActivationCarriesOutHostFunctionsAndClosesOnStop) {
    MacroRecord macro;
    macro.setName("tap");
    macro.eventCount = 2;
    macro.setEvent(0, {'T', kActionDown, 5});
    macro.setEvent(1, {'T', kActionUp, 5});
    saveMacros({macro});
    DeviceSettings settings;
    settings.buttonFunction = {1, 31, 19, 41, 40, 18, 17, 13};
    DeviceSettings second;
    second.buttonFunction = {1, 2, 3, 4, 5, 11, 12, 13};
    IniDocument doc = settingsOnDisk();
    writeConfiguration(doc, configurationSection(1), settings);
    writeConfiguration(doc, configurationSection(2), second);
    ASSERT_TRUE(saveIniFile(settingsFile(), doc));

    startRun();
    ASSERT_TRUE(printed("click button 2 to start\n"));
    mouse.press(2);  // dropped while waiting
    mouse.release();
    ASSERT_TRUE(printed("click button 2 to start\ndriver working\n"));
    mouse.clearFeatureReports();

    const auto reportCount = [&](std::size_t n) {
        return [this, n] { return mouse.featureReports().size() >= n; };
    };
    const auto eventCount = [&](std::size_t n) {
        return [this, n] { return synth.eventCount() >= n; };
    };
    ASSERT_TRUE(pressUntil(2, eventCount(4)));    // Copy
    ASSERT_TRUE(pressUntil(7, reportCount(1)));   // DpiUp
    ASSERT_TRUE(pressUntil(3, reportCount(2)));   // LedToggle
    ASSERT_TRUE(pressUntil(4, eventCount(6)));    // the macro
    ASSERT_TRUE(pressUntil(5, reportCount(13)));  // next configuration
    ASSERT_TRUE(waitUntil([&] { return settingsOnDisk().readInt("Init", "CurConfig", 5) == 2; }));

    stop.request();
    EXPECT_EQ(finish(), 0) << errors;
    EXPECT_EQ(output.text(), "click button 2 to start\ndriver working\n");
    const auto events = synth.descriptions();
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events[0], "key 17 down scan 0x00");
    EXPECT_EQ(events[4], "key 84 down scan 0x14");
    EXPECT_EQ(events[5], "key 84 up scan 0x14");
    EXPECT_EQ(events[13], "key 18 up scan 0x00");
    const auto sent = reports();
    EXPECT_EQ(sent[0], "07 09 01 A0 00 00 00 00 00");
    EXPECT_EQ(sent[1], "07 09 01 A3 00 00 00 00 00");
    EXPECT_EQ(sent.back(), "07 20 00 00 00 00 00 00 00");
    EXPECT_EQ(desktop.changes().back(), "restored");
}

TEST_F(RunCommandTest, EndsAtOnceWhenTheMouseIsRemoved) {
    startRun();
    ASSERT_TRUE(printed("click button 6 to start\n"));
    mouse.clearFeatureReports();
    mouse.unplug();
    EXPECT_EQ(finish(), 1);
    EXPECT_NE(errors.find("the mouse was removed"), std::string::npos);
    EXPECT_TRUE(mouse.featureReports().empty()) << "no shutdown report";
    EXPECT_TRUE(synth.events().empty()) << "no close sequence";
}

// With the owner channel of the platform (in a folder of the test's own on
// Linux): one driver per mouse, and the commands that change the
// configuration are carried out by it.
TEST_F(RunCommandTest, TheRunningDriverOwnsTheMouse) {
    OwnerChannelFixture owners;
    devices.ownerChannel = [&] {
#ifdef _WIN32
        return makePipeOwnerChannel();
#else
        return makeUnixOwnerChannel(owners.folder());
#endif
    };
    desktop.setLimits({DesktopLimit::MouseNotLibinput, DesktopLimit::NoWheelSetting});
    // A virtual mouse of the test's own address: the owner's name comes from it.
    const std::string address = pathToUtf8(folder.path() / "mouse.sock");
    devices.virtualMouse = [this](const std::string&, std::string&) {
        return std::unique_ptr<HidBackend>(std::make_unique<BorrowedBackend>(mouse));
    };
    const auto onMouse = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--virtual-mouse", address});
        return run(args);
    };
    thread = std::thread([&] {
        std::ostream out(&output);
        std::ostringstream err;
        status =
            runTarvikctl({"--virtual-mouse", address, "run"}, {folder.path()}, out, err, devices);
        errors = err.str();
    });
    ASSERT_TRUE(printed("click button 6 to start\n"));
    mouse.release();
    ASSERT_TRUE(printed("click button 6 to start\ndriver working\n"));

    const Result second = onMouse({"run"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already runs"), std::string::npos) << second.err;

    // The status, from the driver; the owner may have started just now.
    Result status;
    ASSERT_TRUE(waitUntil([&] {
        status = onMouse({"status"});
        return status.out.find("a driver runs") != std::string::npos;
    })) << status.out
        << status.err;
    // What the desktop did not take is listed, as the driver's last send
    // step found it.
    EXPECT_EQ(status.out,
              "a driver runs for this mouse\ndriver working\ncurrent configuration: 1\n"
              "the configuration cannot follow the program in front: not available on this "
              "desktop\n"
              "pointer speed: Not applied: no libinput device of the mouse\n"
              "scroll speed: Not applied: the desktop has no such setting\n");

    // The driver itself sends the change, and waits for button 2 now.
    mouse.clearFeatureReports();
    const Result set = onMouse({"set", "K2=32"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(printed("click button 6 to start\ndriver working\nclick button 2 to start\n"));
    EXPECT_EQ(reports()[1], "07 10 02 1F 00 00 00 00 00");
    const Result refused = onMouse({"set", "K2=7"});
    EXPECT_EQ(refused.status, 2) << "the driver's refusal reaches the command";

    stop.request();
    EXPECT_EQ(finish(), 0) << errors;
    desktop.setLimits({});
    const Result after = onMouse({"status"});
    EXPECT_EQ(after.out,
              "no driver runs for this mouse\ncurrent configuration: 1\n"
              "the configuration cannot follow the program in front: not available on this "
              "desktop\n");
    // Without a driver, what one started now could not apply.
    desktop.setLimits({DesktopLimit::Wayland, DesktopLimit::Wayland});
    EXPECT_EQ(onMouse({"status"}).out,
              "no driver runs for this mouse\ncurrent configuration: 1\n"
              "the configuration cannot follow the program in front: not available on this "
              "desktop\n"
              "pointer speed: Not applied: set it in the desktop's settings\n"
              "scroll speed: Not applied: set it in the desktop's settings\n");
}

}  // namespace
}  // namespace tarvik
