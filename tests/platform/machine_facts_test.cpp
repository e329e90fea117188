// The doctor's Linux facts from a sysfs, /dev and udev rule folders of the
// test's own; "may open" is the test's, as the tests run as any user.
#include "platform/machine_facts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/platform/hid_descriptor_fixtures.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class MachineFactsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const fs::path& folder :
             {root() / "sys/class/hidraw", root() / "sys/class/input", root() / "dev/input",
              root() / "usr/lib/udev/rules.d", root() / "etc/udev/rules.d"}) {
            fs::create_directories(folder);
        }
        // /lib is a link to /usr/lib, as on a merged-/usr system.
        fs::create_directory_symlink(root() / "usr/lib", root() / "lib");
        places.hidrawClass = root() / "sys/class/hidraw";
        places.inputClass = root() / "sys/class/input";
        places.dev = root() / "dev";
        places.udevRuleFolders = {root() / "etc/udev/rules.d", root() / "usr/lib/udev/rules.d",
                                  root() / "lib/udev/rules.d"};
        places.mayOpen = [this](const fs::path& path, bool write) {
            return !refused.contains(path.filename().string() + (write ? ":w" : ":r"));
        };
        places.lookAtSession = false;
    }
    fs::path root() const { return folder.path(); }
    // A hidraw node of the device named by `hidId`, with its report descriptor.
    void addHidraw(const std::string& name, const std::string& hidId,
                   const std::vector<std::uint8_t>& descriptor) {
        const fs::path device = places.hidrawClass / name / "device";
        fs::create_directories(device);
        std::ofstream(device / "uevent") << "HID_ID=" << hidId << "\n";
        std::ofstream(device / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()),
                   static_cast<std::streamsize>(descriptor.size()));
        std::ofstream(places.dev / name);
    }
    // An input device with the capabilities sysfs shows for it.
    void addInput(const std::string& name, const std::string& ev, const std::string& key) {
        const fs::path capabilities = places.inputClass / name / "device" / "capabilities";
        fs::create_directories(capabilities);
        std::ofstream(capabilities / "ev") << ev << "\n";
        std::ofstream(capabilities / "key") << key << "\n";
        std::ofstream(places.dev / "input" / name);
    }
    void addRule(const fs::path& folder, const std::string& name) {
        std::ofstream(root() / folder / name) << "# rule\n";
    }

    TempFolder folder;
    MachinePlaces places;
    std::set<std::string> refused;  // "hidraw3:w": this user may not open it so
};

TEST_F(MachineFactsTest, FindsTheMouseNodesAndThoseThisUserMayNotOpen) {
    addHidraw("hidraw1", "0003:0000046D:0000C31C", fixtures::kUnnumberedKeyboard);
    addHidraw("hidraw3", "0003:000018F8:00000F99", fixtures::sharedNodeMouse());
    EXPECT_EQ(gatherMachineFacts(places).mouseNodes,
              std::vector<std::string>{(places.dev / "hidraw3").string()});
    EXPECT_TRUE(gatherMachineFacts(places).mouseNodesRefused.empty());

    refused.insert("hidraw3:w");
    EXPECT_EQ(gatherMachineFacts(places).mouseNodesRefused,
              std::vector<std::string>{(places.dev / "hidraw3").string()});
}

TEST_F(MachineFactsTest, FindsEachUdevRuleOnceHoweverItsFolderIsReached) {
    EXPECT_EQ(gatherMachineFacts(places).udevRules, std::vector<fs::path>{});
    addRule("usr/lib/udev/rules.d", "70-tarvik-mouse.rules");
    addRule("usr/lib/udev/rules.d", "70-other.rules");
    addRule("etc/udev/rules.d", "80-tarvik-mouse.rules");
    const auto rules = gatherMachineFacts(places).udevRules;
    ASSERT_TRUE(rules);
    std::vector<std::string> names;
    for (const fs::path& rule : *rules) {
        names.push_back(rule.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"80-tarvik-mouse.rules", "70-tarvik-mouse.rules"}));
}

TEST_F(MachineFactsTest, UinputAndTheKeyboardsAsThisUserMayUseThem) {
    struct Case {
        bool uinput;
        std::set<std::string> refused;
        bool uinputWritable;
        bool keyboardsReadable;
    };
    // event0 is a keyboard (EV_KEY, KEY_A); event1 a mouse (keys, but no letters).
    addInput("event0", "120013",
             "1000000000007 ff800000000007ff febeffdff3cfffff fffffffffffffffe");
    addInput("event1", "17", "1f0000 0 0 0 0");
    for (const Case& c : {Case{true, {}, true, true}, Case{false, {}, false, true},
                          Case{true, {"uinput:w", "event0:r"}, false, false}}) {
        refused = c.refused;
        if (c.uinput) {
            std::ofstream(places.dev / "uinput");
        } else {
            fs::remove(places.dev / "uinput");
        }
        const MachineFacts facts = gatherMachineFacts(places);
        EXPECT_EQ(facts.uinputPresent, c.uinput);
        EXPECT_EQ(facts.uinputWritable, c.uinputWritable);
        EXPECT_EQ(facts.keyboardsReadable, c.keyboardsReadable);
    }
    // Only the mouse readable: no keyboard to record from.
    refused = {"event0:r"};
    EXPECT_EQ(gatherMachineFacts(places).keyboardsReadable, false);
}

}  // namespace
}  // namespace tarvik
