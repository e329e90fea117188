// The keys this program sends through XTest, for the X keyboard capture: an
// XTest key carries nothing of who sent it, and other programs (on-screen
// keyboards, xdotool) send theirs through the same device. While a capture
// watches, the synthesis notes each key it sends; the capture takes an XTest
// key that matches a note as the program's own and leaves it out.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>

namespace tarvik {

class OwnXTestKeys {
  public:
    using Clock = std::chrono::steady_clock;
    // A key the server never delivers (the release of a key that is not
    // down) leaves its note behind; a note this old is forgotten.
    static constexpr std::chrono::seconds kNoteLife{1};

    void watch(bool on);
    // Before the key goes to the server.
    void sent(unsigned int keycode, bool down, Clock::time_point now = Clock::now());
    // True, and the note is gone, when the XTest key is one of ours.
    bool takeOwn(unsigned int keycode, bool down, Clock::time_point now = Clock::now());

  private:
    struct Note {
        unsigned int keycode;
        bool down;
        Clock::time_point when;
    };
    void forgetOld(Clock::time_point now);

    std::mutex mutex_;
    bool watching_ = false;
    std::deque<Note> notes_;
};

// The one of the process, shared by the XTest synthesis and the X capture.
OwnXTestKeys& ownXTestKeys();

}  // namespace tarvik
