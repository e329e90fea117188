// KDE Plasma's pointer and wheel settings: KWin's input devices and
// kdeglobals against fakes, the file and the change notice for real.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/desktop_settings_backends.h"
#include "platform/system.h"
#include "tests/support/child_process.h"
#include "tests/support/environment_override.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kVendor = 0x18F8;
constexpr std::uint16_t kProduct = 0x0F99;

std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// KWin's devices as the test sets them up; nothing while KWin is away.
class FakeKWinDevices final : public KWinInputDevices {
  public:
    explicit FakeKWinDevices(std::optional<std::vector<KWinInputDevice>>& devices)
        : devices_(devices) {}
    std::optional<std::vector<KWinInputDevice>> devices() override { return devices_; }
    bool setPointerAcceleration(const std::string& sysName, double speed) override {
        for (KWinInputDevice& device : devices_.value_or(std::vector<KWinInputDevice>())) {
            if (device.sysName == sysName && device.pointerAcceleration) {
                for (KWinInputDevice& kept : *devices_) {
                    if (kept.sysName == sysName) {
                        kept.pointerAcceleration = speed;
                    }
                }
                return true;
            }
        }
        return false;
    }

  private:
    std::optional<std::vector<KWinInputDevice>>& devices_;
};

TEST(KWinDesktopSettings, setsOnlyTheMousesOwnPointerDevicesAndPutsThemBackAtClose) {
    std::optional<std::vector<KWinInputDevice>> devices = std::vector<KWinInputDevice>{
        {"event2", 0x046D, 0xC077, true, 0.3},
        {"event5", kVendor, kProduct, true, -0.2},
        // The mouse's keyboard interface: the same IDs, no pointer.
        {"event6", kVendor, kProduct, false, std::nullopt},
        {"event7", kVendor, kProduct, true, -0.2},
        {"event9", 0x1234, kProduct, true, 0.0},
    };
    const auto settings =
        makeKWinDesktopSettings(std::make_unique<FakeKWinDevices>(devices), kVendor, kProduct);
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::NoLimit);
    EXPECT_EQ(settings->pointerSpeed(), 8);

    ASSERT_TRUE(settings->setPointerSpeed(18));
    ASSERT_TRUE(settings->setPointerSpeed(14));  // the first value is the one kept to restore
    const auto accelerations = [&] {
        std::vector<std::optional<double>> found;
        for (const KWinInputDevice& device : *devices) {
            found.push_back(device.pointerAcceleration);
        }
        return found;
    };
    EXPECT_EQ(accelerations(),
              (std::vector<std::optional<double>>{0.3, 0.4, std::nullopt, 0.4, 0.0}));
    EXPECT_EQ(settings->pointerSpeed(), 14);
    EXPECT_FALSE(settings->setPointerSpeed(21));

    settings->restoreOriginal();
    EXPECT_EQ(accelerations(),
              (std::vector<std::optional<double>>{0.3, -0.2, std::nullopt, -0.2, 0.0}));

    // Unplugged: nothing to set, and why; KWin away: the Wayland limit.
    devices->erase(devices->begin() + 1, devices->begin() + 4);
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(settings->setPointerSpeed(10));
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::MouseNotLibinput);
    devices.reset();
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::Wayland);
}

TEST(KWinDesktopSettings, readsBusctlsOutput) {
    EXPECT_EQ(busctlUnsigned("u 6392\n"), 6392u);
    EXPECT_EQ(busctlDouble("d 0.2\n"), 0.2);
    EXPECT_EQ(busctlDouble("d -1\n"), -1.0);
    EXPECT_EQ(busctlBool("b true\n"), true);
    EXPECT_EQ(busctlBool("b false\n"), false);
    EXPECT_EQ(busctlStrings("as 2 \"event3\" \"event5\"\n"),
              (std::vector<std::string>{"event3", "event5"}));
    EXPECT_EQ(busctlStrings("as 0\n"), std::vector<std::string>());
    EXPECT_EQ(busctlStrings("as 1 \"a \\\"b\\\"\"\n"), std::vector<std::string>{"a \"b\""});

    // Another type, another count, or a line cut short: nothing.
    EXPECT_EQ(busctlUnsigned("i 6392\n"), std::nullopt);
    EXPECT_EQ(busctlUnsigned("u -1\n"), std::nullopt);
    EXPECT_EQ(busctlUnsigned("u 12x\n"), std::nullopt);
    EXPECT_EQ(busctlDouble("u 1\n"), std::nullopt);
    EXPECT_EQ(busctlBool("b yes\n"), std::nullopt);
    EXPECT_EQ(busctlStrings("as 3 \"event3\" \"event5\"\n"), std::nullopt);
    EXPECT_EQ(busctlStrings("as 1 \"event3\n"), std::nullopt);
    EXPECT_EQ(busctlStrings("a 1 \"event3\"\n"), std::nullopt);
}

// The busctl calls for KWin's devices, against a stand-in for busctl that
// answers as KWin would and fails any other call.
TEST(KWinDesktopSettings, asksAndSetsKWinsDevicesThroughBusctl) {
    TempFolder folder;
    const auto program = folder.path() / "busctl";
    const auto calls = folder.path() / "calls";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\n"
                  "echo \"$*\" >> '"
               << calls.string()
               << "'\n"
                  "get='--user get-property org.kde.KWin /org/kde/KWin/InputDevice'\n"
                  "case \"$*\" in\n"
                  "\"$get org.kde.KWin.InputDeviceManager devicesSysNames\")\n"
                  "  echo 'as 3 \"event2\" \"event5\" \"../x\"' ;;\n"
                  "\"$get/event2 org.kde.KWin.InputDevice vendor\") echo 'u 1133' ;;\n"
                  "\"$get/event2 org.kde.KWin.InputDevice product\") echo 'u 49271' ;;\n"
                  "\"$get/event5 org.kde.KWin.InputDevice vendor\") echo 'u 6392' ;;\n"
                  "\"$get/event5 org.kde.KWin.InputDevice product\") echo 'u 3993' ;;\n"
                  "\"$get/\"event[25]\" org.kde.KWin.InputDevice pointer\") echo 'b true' ;;\n"
                  "\"$get/\"event[25]\" org.kde.KWin.InputDevice pointerAcceleration\")\n"
                  "  echo 'd -0.2' ;;\n"
                  "'--user set-property org.kde.KWin /org/kde/KWin/InputDevice/event5 "
                  "org.kde.KWin.InputDevice pointerAcceleration d 0.8') ;;\n"
                  "*) exit 1 ;;\n"
                  "esac\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    const auto devices = makeKWinInputDevicesProgram(program.string());
    const auto found = devices->devices();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u) << "a name that is no path element was asked for";
    EXPECT_EQ((*found)[1].sysName, "event5");
    EXPECT_EQ((*found)[1].vendor, kVendor);
    EXPECT_EQ((*found)[1].product, kProduct);
    EXPECT_TRUE((*found)[1].pointer);
    EXPECT_EQ((*found)[1].pointerAcceleration, -0.2);

    const auto settings =
        makeKWinDesktopSettings(makeKWinInputDevicesProgram(program.string()), kVendor, kProduct);
    EXPECT_TRUE(settings->setPointerSpeed(18));
    EXPECT_FALSE(devices->setPointerAcceleration("event2", 0.8));
    EXPECT_FALSE(devices->setPointerAcceleration("../event5", 0.8));
    std::filesystem::remove(program);
    EXPECT_EQ(devices->devices(), std::nullopt);
    EXPECT_EQ(fileBytes(calls)->find("../"), std::string::npos);
}

// busctl's own output, from the bus daemon's properties.
TEST(KWinDesktopSettings, readsTheListsTheRealBusctlPrints) {
    constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
    constexpr const char* kBusctl = "/usr/bin/busctl";
    if (::access(kBusDaemon, X_OK) != 0 || ::access(kBusctl, X_OK) != 0) {
        GTEST_SKIP() << "dbus-daemon or busctl is not installed";
    }
    ChildProcess bus({kBusDaemon, "--session", "--nofork", "--print-address=1"});
    const auto address = bus.nextLine(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(address && !address->empty()) << "the bus did not start";
    ChildProcess busctl({"/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=" + *address, kBusctl, "--user",
                         "get-property", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "Interfaces"});
    const auto line = busctl.nextLine(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(line);
    const auto interfaces = busctlStrings(*line + "\n");
    ASSERT_TRUE(interfaces) << *line;
    EXPECT_NE(std::find(interfaces->begin(), interfaces->end(), "org.freedesktop.DBus.Monitoring"),
              interfaces->end())
        << *line;
    bus.signal(SIGTERM);
}

// kdeglobals as the test sets it up; nothing: no file.
struct FakeGlobals {
    std::optional<std::string> bytes;
    bool readable = true;
    int notices = 0;
};

class FakeKdeGlobals final : public KdeGlobalsAccess {
  public:
    explicit FakeKdeGlobals(FakeGlobals& globals) : globals_(globals) {}
    bool read(std::optional<std::string>& bytes) override {
        bytes = globals_.bytes;
        return globals_.readable;
    }
    bool write(const std::optional<std::string>& bytes) override {
        globals_.bytes = bytes;
        return globals_.readable;
    }
    bool notifyMouseChanged() override {
        ++globals_.notices;
        return true;
    }

  private:
    FakeGlobals& globals_;
};

std::unique_ptr<DesktopSettings> kdeSettings(FakeGlobals& globals) {
    return makeKdeDesktopSettings(makeInertDesktopSettings(DesktopLimit::Wayland),
                                  std::make_unique<FakeKdeGlobals>(globals));
}

TEST(KdeDesktopSettings, writesTheWheelLinesToKdeglobalsAndPutsTheFileBackAtClose) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        int lines;  // as read before the change
        std::string after;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 3, "[KDE]\nWheelScrollLines=7\n"},
        {"the key among others",
         "[General]\nWheelScrollLines=9\n\n[KDE]\nSingleClick=false\nWheelScrollLines = 5\n"
         "widgetStyle=Breeze\n",
         5,
         "[General]\nWheelScrollLines=9\n\n[KDE]\nSingleClick=false\nWheelScrollLines=7\n"
         "widgetStyle=Breeze\n"},
        {"the group without the key", "[KDE]\r\nSingleClick=false\r\n", 3,
         "[KDE]\r\nWheelScrollLines=7\nSingleClick=false\r\n"},
        {"the group on the last line, no line end", "[General]\nA=1\n[KDE]", 3,
         "[General]\nA=1\n[KDE]\nWheelScrollLines=7\n"},
        {"no group", "[General]\nWheelScrollLines=9", 3,
         "[General]\nWheelScrollLines=9\n\n[KDE]\nWheelScrollLines=7\n"},
        {"an empty file", "", 3, "[KDE]\nWheelScrollLines=7\n"},
        {"a value KDE cannot read", "[KDE]\nWheelScrollLines=many\n", 3,
         "[KDE]\nWheelScrollLines=7\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FakeGlobals globals{test.before};
        const auto settings = kdeSettings(globals);
        EXPECT_EQ(settings->wheelScrollLines(), test.lines);
        ASSERT_TRUE(settings->setWheelScrollLines(7));
        EXPECT_EQ(globals.bytes, test.after);
        EXPECT_EQ(globals.notices, 1);
        EXPECT_EQ(settings->wheelScrollLines(), 7);
        EXPECT_EQ(settings->wheelScrollLinesLimit(), DesktopLimit::NoLimit);
        ASSERT_TRUE(settings->setWheelScrollLines(2));

        settings->restoreOriginal();
        EXPECT_EQ(globals.bytes, test.before);
        EXPECT_EQ(globals.notices, 3);
        settings->restoreOriginal();  // once only
        EXPECT_EQ(globals.notices, 3);
    }
}

TEST(KdeDesktopSettings, atCloseOnlyTheWheelGoesBackWhenTheFileChangedMeanwhile) {
    FakeGlobals globals{"[KDE]\nSingleClick=false\n"};
    const auto settings = kdeSettings(globals);
    ASSERT_TRUE(settings->setWheelScrollLines(7));
    *globals.bytes += "[Icons]\nTheme=breeze\n";  // another program's change
    settings->restoreOriginal();
    EXPECT_EQ(globals.bytes, "[KDE]\nSingleClick=false\n[Icons]\nTheme=breeze\n");

    FakeGlobals withKey{"[KDE]\nWheelScrollLines=5\n"};
    const auto again = kdeSettings(withKey);
    ASSERT_TRUE(again->setWheelScrollLines(1));
    *withKey.bytes += "[Icons]\nTheme=breeze\n";
    again->restoreOriginal();
    EXPECT_EQ(withKey.bytes, "[KDE]\nWheelScrollLines=5\n[Icons]\nTheme=breeze\n");
}

TEST(KdeDesktopSettings, anUnreadableFileIsReportedAndLeftAlone) {
    FakeGlobals globals{"[KDE]\nWheelScrollLines=5\n", false};
    const auto settings = kdeSettings(globals);
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
    EXPECT_FALSE(settings->setWheelScrollLines(7));
    EXPECT_EQ(settings->wheelScrollLinesLimit(), DesktopLimit::SettingsRefused);
    settings->restoreOriginal();
    EXPECT_EQ(globals.bytes, "[KDE]\nWheelScrollLines=5\n");
    EXPECT_EQ(globals.notices, 0);
    // The pointer is the pointer backend's.
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::Wayland);
}

TEST(KdeGlobalsFile, writesReplacesAndRemovesTheFileKeepingItsPermissions) {
    TempFolder folder;
    const auto path = folder.path() / "config" / "kdeglobals";
    const auto file = makeKdeGlobalsFile(path.string(), "/nonexistent/dbus-send");
    std::optional<std::string> bytes = "x";
    ASSERT_TRUE(file->read(bytes));
    EXPECT_EQ(bytes, std::nullopt);

    ASSERT_TRUE(file->write(std::string("[KDE]\nWheelScrollLines=7\n")));
    EXPECT_EQ(fileBytes(path), "[KDE]\nWheelScrollLines=7\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(file->write(std::string("[KDE]\n")));
    ASSERT_TRUE(file->read(bytes));
    EXPECT_EQ(bytes, "[KDE]\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_FALSE(file->notifyMouseChanged());

    ASSERT_TRUE(file->write(std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 0)
        << "a temporary file was left";
}

TEST(KdeGlobalsFile, theChangeNoticeReachesTheSessionBus) {
    constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
    constexpr const char* kBusMonitor = "/usr/bin/dbus-monitor";
    constexpr const char* kBusSend = "/usr/bin/dbus-send";
    if (::access(kBusDaemon, X_OK) != 0 || ::access(kBusMonitor, X_OK) != 0 ||
        ::access(kBusSend, X_OK) != 0) {
        GTEST_SKIP() << "dbus-daemon, dbus-monitor or dbus-send is not installed";
    }
    ChildProcess bus({kBusDaemon, "--session", "--nofork", "--print-address=1"});
    const auto address = bus.nextLine(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(address && !address->empty()) << "the bus did not start";
    ChildProcess monitor(
        {kBusMonitor, "--address", *address, "type='signal',interface='org.kde.KGlobalSettings'"});
    // The monitor's own NameAcquired signal says it listens.
    ASSERT_TRUE(monitor.nextLine(std::chrono::steady_clock::now() + 10s));

    EnvironmentOverride environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", address->c_str());
    TempFolder folder;
    EXPECT_TRUE(makeKdeGlobalsFile((folder.path() / "kdeglobals").string(), kBusSend)
                    ->notifyMouseChanged());
    // The signal's header line, then one line for each argument.
    std::vector<std::string> notice;
    for (std::optional<std::string> line;
         notice.size() < 3 && (line = monitor.nextLine(std::chrono::steady_clock::now() + 10s));) {
        if (!notice.empty() ||
            line->find("path=/KGlobalSettings; interface=org.kde.KGlobalSettings; "
                       "member=notifyChange") != std::string::npos) {
            notice.push_back(*line);
        }
    }
    ASSERT_EQ(notice.size(), 3u) << "no notifyChange on the bus";
    EXPECT_EQ(notice[1], "   int32 3");  // SettingsChanged
    EXPECT_EQ(notice[2], "   int32 0");  // of the mouse
    monitor.signal(SIGTERM);
    bus.signal(SIGTERM);
}

TEST(KdeDesktopSettings, isChosenOnKdeWithTheFileOfTheUsersConfigFolder) {
    TempFolder folder;
    { std::ofstream(folder.path() / "kdeglobals") << "[KDE]\nWheelScrollLines=6\n"; }
    EnvironmentOverride environment;
    environment.set("XDG_CURRENT_DESKTOP", "KDE");
    environment.set("XDG_CONFIG_HOME", folder.path().c_str());
    environment.set("WAYLAND_DISPLAY", "wayland-0");
    // No KWin answers on a bus that is not there.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    environment.set("XDG_RUNTIME_DIR", "/nonexistent");
    EXPECT_EQ(kdeGlobalsPath(), (folder.path() / "kdeglobals").string());
    const auto system = makeSystemDesktopSettings();
    EXPECT_EQ(system->wheelScrollLines(), 6);
    EXPECT_EQ(system->pointerSpeed(), std::nullopt);
    EXPECT_EQ(system->pointerSpeedLimit(), DesktopLimit::Wayland);

    environment.set("XDG_CONFIG_HOME", nullptr);
    environment.set("HOME", "/home/someone");
    EXPECT_EQ(kdeGlobalsPath(), "/home/someone/.config/kdeglobals");
}

}  // namespace
}  // namespace tarvik
