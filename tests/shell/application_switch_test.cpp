#include "shell/application_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using std::chrono::milliseconds;
using Action = ApplicationSwitch::Decision::Action;

constexpr std::uint32_t kOwnPid = 77;

// One step of a scenario at a time in milliseconds: a focus change, a
// decision (busy or not), or the user's own choice of a configuration.
struct Step {
    int at;
    enum Kind { Focus, Decide, DecideBusy, UserChose } kind;
    FocusedProgram program{};
};

Step focus(int at, std::string executable, std::string windowClass = "", std::uint32_t pid = 10) {
    return {at, Step::Focus, {std::move(executable), std::move(windowClass), pid}};
}
Step decide(int at) {
    return {at, Step::Decide};
}
Step decideBusy(int at) {
    return {at, Step::DecideBusy};
}

// What the decisions did, in order: "3 game.exe" for a configuration put in
// force for a program, "user" for the user's back, "-" for nothing.
std::vector<std::string> run(const std::vector<Step>& steps) {
    ApplicationBindings bindings;
    bindings.add("game.exe", 3);
    bindings.add("editor", 2);
    bindings.add("firefox", 4);
    ApplicationSwitch rules(kOwnPid);
    rules.setBindings(bindings);
    // The bindings were set before any focus: nothing is in front yet.
    EXPECT_EQ(rules.decide(Clock::TimePoint{}, false).action, Action::None);

    std::vector<std::string> done;
    for (const Step& step : steps) {
        const Clock::TimePoint now{milliseconds(step.at)};
        switch (step.kind) {
            case Step::Focus:
                rules.focusChanged(step.program, now);
                break;
            case Step::UserChose:
                rules.userChoseConfiguration();
                break;
            case Step::Decide:
            case Step::DecideBusy: {
                const auto d = rules.decide(now, step.kind == Step::DecideBusy);
                switch (d.action) {
                    case Action::None:
                        done.push_back("-");
                        break;
                    case Action::PutInForce:
                        done.push_back(std::to_string(d.target.configuration) + " " +
                                       d.target.program);
                        EXPECT_EQ(rules.inForce(), d.target);
                        break;
                    case Action::BackToUser:
                        done.push_back("user");
                        EXPECT_FALSE(rules.inForce());
                        break;
                }
            }
        }
    }
    return done;
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST(ApplicationSwitchTest, FollowsTheProgramInFront) {
    const std::vector<Scenario> scenarios = {
        {"a bound program that settles puts its configuration in force",
         {focus(0, "game.exe"), decide(299), decide(300)},
         {"-", "3 game.exe"}},
        {"an unbound program brings the user's configuration back",
         {focus(0, "game.exe"), decide(300), focus(1000, "bash"), decide(1300)},
         {"3 game.exe", "user"}},
        {"an unbound program with the user's configuration in force changes nothing",
         {focus(0, "bash"), decide(300)},
         {"-"}},
        {"passing over a bound program for under 300 ms costs nothing",
         {focus(0, "bash"), decide(300), focus(400, "game.exe"), decide(650), focus(699, "bash"),
          decide(1000)},
         {"-", "-", "-"}},
        {"going back to the bound program within 300 ms keeps it in force",
         {focus(0, "game.exe"), decide(300), focus(400, "bash"), focus(500, "game.exe"),
          decide(900)},
         {"3 game.exe", "-"}},
        {"a macro or a held button makes the change wait, not vanish",
         {focus(0, "game.exe"), decideBusy(300), decideBusy(350), decide(400)},
         {"-", "-", "3 game.exe"}},
        {"the program's own window keeps what is in force",
         {focus(0, "game.exe"), decide(300), focus(400, "tarvik-mouse", "", kOwnPid), decide(1000)},
         {"3 game.exe", "-"}},
        {"the bound program closing (nothing in front) brings the user's back",
         {focus(0, "game.exe"), decide(300), focus(500, "", "", 0), decide(800)},
         {"3 game.exe", "user"}},
        {"a window class binds as well, without regard to case",
         {focus(0, "firefox-bin", "Firefox"), decide(300)},
         {"4 firefox"}},
        {"the executable's binding wins over the class's",
         {focus(0, "editor", "Firefox"), decide(300)},
         {"2 editor"}},
        {"from one bound program to another",
         {focus(0, "game.exe"), decide(300), focus(400, "editor"), decide(700)},
         {"3 game.exe", "2 editor"}},
        {"after the user's own choice, the same program in front changes nothing until the "
         "focus moves",
         {focus(0, "game.exe"),
          decide(300),
          {400, Step::UserChose},
          decide(800),
          focus(900, "bash"),
          decide(1200),
          focus(1300, "game.exe"),
          decide(1600)},
         {"3 game.exe", "-", "-", "3 game.exe"}},
    };
    for (const Scenario& s : scenarios) {
        EXPECT_EQ(run(s.steps), s.expected) << s.name;
    }
}

TEST(ApplicationSwitchTest, SaysWhenToAskAgain) {
    ApplicationSwitch rules(kOwnPid);
    ApplicationBindings bindings;
    bindings.add("game.exe", 3);
    rules.setBindings(bindings);
    const Clock::TimePoint start{milliseconds(1000)};
    rules.focusChanged({"game.exe", "", 10}, start);
    EXPECT_EQ(rules.decide(start + milliseconds(100), false).askAgainAt, start + kFocusSettleTime);
    const Clock::TimePoint busyAt = start + milliseconds(400);
    EXPECT_EQ(rules.decide(busyAt, true).askAgainAt, busyAt + kBusyRetryTime);
    const auto done = rules.decide(busyAt + kBusyRetryTime, false);
    EXPECT_EQ(done.action, Action::PutInForce);
    EXPECT_FALSE(done.askAgainAt) << "nothing waits any more";
    EXPECT_FALSE(rules.decide(busyAt + milliseconds(5000), false).askAgainAt);
}

TEST(ApplicationSwitchTest, NewBindingsApplyToTheProgramAlreadyInFront) {
    ApplicationSwitch rules(kOwnPid);
    const Clock::TimePoint start{milliseconds(0)};
    rules.focusChanged({"game.exe", "", 10}, start);
    EXPECT_EQ(rules.decide(start + milliseconds(500), false).action, Action::None);

    ApplicationBindings bindings;
    bindings.add("game.exe", 5);
    rules.setBindings(bindings);
    const auto bound = rules.decide(start + milliseconds(600), false);
    EXPECT_EQ(bound.action, Action::PutInForce) << "its focus has lasted already";
    EXPECT_EQ(bound.target.configuration, 5);

    rules.setBindings({});
    EXPECT_EQ(rules.decide(start + milliseconds(700), false).action, Action::BackToUser);
}

}  // namespace
}  // namespace tarvik
