// Whether the window program works with the mouse or waits for it. Started by
// hand, a missing mouse is told and ends the program, and so does its
// removal. Started hidden (at login, where a wireless receiver, a KVM switch
// or a docking station may bring the mouse later) it waits quietly instead,
// takes the mouse on when it arrives, and after a removal releases what it
// holds and waits again.
#pragma once

#include "shell/app_shell.h"

namespace tarvik {

class MouseWait {
  public:
    enum class Step {
        Working,  // the mouse is connected
        Waiting,  // no mouse (yet): quietly in the tray
        End,      // the program ends (without a mouse, or after its removal)
    };

    MouseWait(AppShell& shell, bool hidden) : shell_(shell), hidden_(hidden) {}

    // Start-up's connect step. `result` is the connection's: its message is
    // for the user when the step is End, for the log when it is Waiting.
    Step connectAtStart(ShellResult& result);
    // The shell's mouseRemoved(), on the window's thread.
    Step mouseRemoved();
    // The shell's mouseArrived(), on the window's thread. While waiting, a
    // mouse that can be opened is taken on (`sent` the send step's result);
    // one that cannot leaves the program waiting (`sent` says why).
    Step mouseArrived(ShellResult& sent);

    Step step() const { return step_; }

  private:
    void wait();

    AppShell& shell_;
    const bool hidden_;
    Step step_ = Step::Working;
};

}  // namespace tarvik
