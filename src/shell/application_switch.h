// The configuration that follows the program in front. While a program bound
// to a configuration has the focus, that configuration is in force; when the
// focus goes to an unbound program (or to nothing), the user's own
// configuration comes back. A focus must last kFocusSettleTime before it
// changes anything, so that passing over windows (Alt+Tab) costs no send
// step, and a change waits while a macro plays or a button is held.
//
// The rules only: the owner feeds it the focus and the time, asks it what to
// do, and carries that out (a send step). Not locked: the owner serialises
// the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/focus_source.h"
#include "storage/application_bindings.h"

namespace tarvik {

inline constexpr auto kFocusSettleTime = std::chrono::milliseconds(300);
// How soon a change held back by a macro or a held button is tried again.
inline constexpr auto kBusyRetryTime = std::chrono::milliseconds(50);

// A configuration put in force for a program.
struct ApplicationConfiguration {
    int configuration = 1;
    std::string program;  // the binding's name, as the window shows it
    bool operator==(const ApplicationConfiguration&) const = default;
};

class ApplicationSwitch {
  public:
    using TimePoint = Clock::TimePoint;

    // What the owner is to do now.
    struct Decision {
        enum class Action { None, PutInForce, BackToUser };
        Action action = Action::None;
        ApplicationConfiguration target;  // for PutInForce
        // When to ask again; nothing when nothing waits.
        std::optional<TimePoint> askAgainAt;
    };

    explicit ApplicationSwitch(std::uint32_t ownProcessId) : ownProcessId_(ownProcessId) {}

    void setBindings(ApplicationBindings bindings);
    const ApplicationBindings& bindings() const { return bindings_; }

    // The focus moved to `program` at `now`. The program's own windows are
    // passed over: the user opens them to look at what is in force.
    void focusChanged(const FocusedProgram& program, TimePoint now);
    // The user chose a configuration themselves: nothing program-bound is in
    // force any more, until the focus moves again.
    void userChoseConfiguration();

    // Whether a settled focus asks for a change, given whether a macro plays
    // or a button is held (`busy`). A PutInForce or BackToUser is taken as
    // carried out.
    Decision decide(TimePoint now, bool busy);

    // What is in force for a program; nothing while the user's own is.
    const std::optional<ApplicationConfiguration>& inForce() const { return inForce_; }

  private:
    std::uint32_t ownProcessId_;
    ApplicationBindings bindings_;
    FocusedProgram front_;
    TimePoint frontSince_{};
    // The focus or the bindings changed since the last decision.
    bool unsettled_ = false;
    std::optional<ApplicationConfiguration> inForce_;
};

}  // namespace tarvik
