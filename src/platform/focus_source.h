// Where the program in front comes from: the desktop tells which window has
// the focus, and the source reports the program that owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvik {

struct FocusedProgram {
    // The executable's file name without its folder ("game.exe", "firefox");
    // empty when it could not be learnt.
    std::string executable;
    // The X11 window class (WM_CLASS) or the Wayland app id; empty elsewhere.
    std::string windowClass;
    std::uint32_t processId = 0;

    // Nothing in front (the desktop, or the last window closed).
    bool empty() const { return executable.empty() && windowClass.empty(); }
    bool operator==(const FocusedProgram&) const = default;
};

class FocusSource {
  public:
    using Listener = std::function<void(const FocusedProgram&)>;
    virtual ~FocusSource() = default;

    // Starts reporting: `listener` receives the program in front soon after
    // the start and then on every change, on a thread of the source's own.
    // False when the desktop offers no way to learn the focus.
    virtual bool start(Listener listener) = 0;
    // Stops reporting and joins the source's thread; no call of the listener
    // follows. Safe when not started.
    virtual void stop() = 0;
    // Which desktop interface the source uses ("X11", "Windows"); empty when
    // none is available here.
    virtual std::string_view kind() const = 0;
    // This process, whose own windows never change the configuration.
    virtual std::uint32_t ownProcessId() const = 0;
};

}  // namespace tarvik
