#include "app/doctor/doctor.h"

#include <gtest/gtest.h>

#include "core/user_texts.h"

namespace tarvik {
namespace {

constexpr UiLanguage kEnglish = UiLanguage::English;

// A Linux machine set up as the package leaves it, on X11 with a tray.
MachineFacts wellSetUp() {
    MachineFacts facts;
    facts.mouseNodes = {"/dev/hidraw3"};
    facts.udevRules =
        std::vector<std::filesystem::path>{"/usr/lib/udev/rules.d/70-tarvik-mouse.rules"};
    facts.uinputPresent = true;
    facts.uinputWritable = true;
    facts.keyboardsReadable = true;
    facts.session = DisplaySession::X11;
    facts.xtest = true;
    facts.trayHost = true;
    return facts;
}

std::vector<Severity> severities(const std::vector<Finding>& findings) {
    std::vector<Severity> out;
    for (const Finding& finding : findings) {
        out.push_back(finding.severity);
    }
    return out;
}

TEST(DoctorTest, AWellSetUpMachineIsAllWellAndExitsWithZero) {
    const auto findings = examineMachine(wellSetUp(), {}, kEnglish);
    EXPECT_EQ(severities(findings), std::vector<Severity>(6, Severity::Ok));
    EXPECT_EQ(doctorExitStatus(findings), 0);
    EXPECT_EQ(firstProblem(findings, kEnglish), std::nullopt);
    EXPECT_NE(describeFindings(findings, kEnglish).find("Everything the program needs"),
              std::string::npos);
}

// Each fault on its own: the finding it gives, its severity and its fix.
TEST(DoctorTest, EachFaultIsNamedWithItsFix) {
    using Rules = std::vector<std::filesystem::path>;
    struct Case {
        const char* name;
        std::function<void(MachineFacts&)> fault;
        Severity severity;
        UserText text;
        std::string fixHolds;  // part of the fix ("" when there is none)
    };
    const std::vector<Case> cases = {
        {"no mouse", [](MachineFacts& f) { f.mouseNodes.clear(); }, Severity::Problem,
         UserText::DoctorNoMouse, "Plug the mouse in"},
        {"mouse refused", [](MachineFacts& f) { f.mouseNodesRefused = {"/dev/hidraw3"}; },
         Severity::Problem, UserText::DoctorMouseRefused, "udevadm trigger"},
        {"mouse held (Windows)",
         [](MachineFacts& f) {
             f.mouseNodesRefused = {"\\\\?\\hid#x"};
             f.udevRules.reset();
         },
         Severity::Problem, UserText::DoctorMouseRefused, "Close other programs"},
        {"no rule", [](MachineFacts& f) { f.udevRules = Rules{}; }, Severity::Problem,
         UserText::DoctorNoUdevRule, "/etc/udev/rules.d"},
        {"two rules",
         [](MachineFacts& f) { f.udevRules->push_back("/etc/udev/rules.d/60-tarvik-mouse.rules"); },
         Severity::Limited, UserText::DoctorUdevRuleTwice,
         "Remove /etc/udev/rules.d/60-tarvik-mouse.rules"},
        {"rule at 73",
         [](MachineFacts& f) { f.udevRules = Rules{"/etc/udev/rules.d/73-tarvik-mouse.rules"}; },
         Severity::Problem, UserText::DoctorUdevRuleLate, "Rename it to 70-tarvik-mouse.rules"},
        {"rule after 73",
         [](MachineFacts& f) { f.udevRules = Rules{"/etc/udev/rules.d/99-tarvik-mouse.rules"}; },
         Severity::Problem, UserText::DoctorUdevRuleLate, "Rename it"},
        {"uinput on X11", [](MachineFacts& f) { f.uinputWritable = false; }, Severity::Limited,
         UserText::DoctorUinputXTest, "modprobe uinput"},
        {"uinput on Wayland",
         [](MachineFacts& f) {
             f.uinputWritable = false;
             f.session = DisplaySession::Wayland;
         },
         Severity::Problem, UserText::DoctorNothingPressed, "modprobe uinput"},
        {"uinput, X11 without XTest",
         [](MachineFacts& f) {
             f.uinputWritable = false;
             f.xtest = false;
         },
         Severity::Problem, UserText::DoctorNothingPressed, "modprobe uinput"},
        {"keyboards on X11", [](MachineFacts& f) { f.keyboardsReadable = false; }, Severity::Note,
         UserText::DoctorKeyboardsX11, "usermod -aG input"},
        {"keyboards on Wayland",
         [](MachineFacts& f) {
             f.keyboardsReadable = false;
             f.session = DisplaySession::Wayland;
         },
         Severity::Limited, UserText::DoctorKeyboardsWindowOnly, "usermod -aG input"},
        {"no tray", [](MachineFacts& f) { f.trayHost = false; }, Severity::Limited,
         UserText::DoctorNoTrayHost, "AppIndicator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts facts = wellSetUp();
        c.fault(facts);
        const auto findings = examineMachine(facts, {}, kEnglish);
        const auto unwell = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
            return f.severity != Severity::Ok;
        });
        ASSERT_NE(unwell, findings.end());
        EXPECT_EQ(unwell->severity, c.severity);
        const std::string expected = userText(c.text, kEnglish);
        EXPECT_EQ(unwell->text.substr(0, 12), expected.substr(0, 12)) << unwell->text;
        EXPECT_NE(unwell->fix.find(c.fixHolds), std::string::npos) << unwell->fix;
        EXPECT_EQ(doctorExitStatus(findings), c.severity == Severity::Note ? 0 : 1);
        // The window names problems only, the first one with its fix.
        const auto told = firstProblem(findings, kEnglish);
        EXPECT_EQ(told.has_value(), c.severity == Severity::Problem);
        if (told) {
            EXPECT_NE(told->find(unwell->text), std::string::npos);
            EXPECT_NE(told->find(unwell->fix), std::string::npos);
        }
    }
}

TEST(DoctorTest, TheSameRuleInTwoFoldersIsUdevsOverrideNotADuplicate) {
    MachineFacts facts = wellSetUp();
    facts.udevRules->push_back("/etc/udev/rules.d/70-tarvik-mouse.rules");
    EXPECT_EQ(doctorExitStatus(examineMachine(facts, {}, kEnglish)), 0);
}

TEST(DoctorTest, DesktopSettingsThatCannotBeAppliedAreNotedWithoutFailing) {
    const DesktopLimits limits{DesktopLimit::NoLimit, DesktopLimit::NoWheelSetting};
    const auto findings = examineMachine(wellSetUp(), limits, kEnglish);
    EXPECT_EQ(findings.back().severity, Severity::Note);
    EXPECT_EQ(findings.back().text,
              "scroll speed: " + userText(UserText::NotAppliedNoWheelSetting, kEnglish));
    EXPECT_EQ(doctorExitStatus(findings), 0);
}

TEST(DoctorTest, TheFindingsAreInTheUsersLanguage) {
    MachineFacts facts = wellSetUp();
    facts.mouseNodes.clear();
    const auto told =
        firstProblem(examineMachine(facts, {}, UiLanguage::Chinese), UiLanguage::Chinese);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find(userText(UserText::DoctorNoMouse, UiLanguage::Chinese)),
              std::string::npos);
    EXPECT_NE(told->find("解决"), std::string::npos);
}

TEST(DoctorTest, AWindowThatHoldsTheMouseToldOnlyWhatElseKeepsItFromWorking) {
    MachineFacts facts = wellSetUp();
    facts.mouseNodes.clear();  // the virtual mouse
    facts.udevRules = std::vector<std::filesystem::path>{};
    facts.trayHost = false;
    EXPECT_EQ(windowStartProblem(facts, {}, kEnglish), std::nullopt);
    facts.uinputWritable = false;
    facts.session = DisplaySession::Wayland;
    const auto told = windowStartProblem(facts, {}, kEnglish);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->find(userText(UserText::DoctorNothingPressed, kEnglish)), 0u);
}

}  // namespace
}  // namespace tarvik
