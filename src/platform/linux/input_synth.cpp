#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/key_table.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/system.h"

namespace tarvik {

namespace {

constexpr const char* kUinputPath = "/dev/uinput";

class UnavailableInputSynth final : public InputSynth {
  public:
    explicit UnavailableInputSynth(std::string problem) : problem_(std::move(problem)) {}
    void key(const KeyStroke&) override {}
    void mouseButton(MouseButton, bool) override {}
    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override {
        return tarvik::scanCodeOf(virtualKey);
    }
    bool available() const override { return false; }
    std::string problem() const override { return problem_; }

  private:
    std::string problem_;
};

}  // namespace

std::unique_ptr<InputSynth> makeUnavailableInputSynth(std::string problem) {
    return std::make_unique<UnavailableInputSynth>(std::move(problem));
}

std::unique_ptr<InputSynth> makeSystemInputSynth() {
    std::string uinputProblem;
    if (::access(kUinputPath, W_OK) == 0) {
        if (auto synth = makeUinputSynth(kUinputPath, uinputProblem, makeSystemKeyboardLayout())) {
            return synth;
        }
    } else if (errno == ENOENT) {
        uinputProblem = "there is no /dev/uinput (the uinput kernel module is not loaded)";
    } else {
        uinputProblem = "/dev/uinput is not writable for this user";
    }

    std::string xProblem;
    if (auto synth = makeXTestSynth({}, xProblem)) {
        return synth;
    }
    return makeUnavailableInputSynth(
        "The mouse's host functions and macros cannot press keys or buttons: " + uinputProblem +
        ", and " + xProblem +
        ". Install the program's udev rule (it gives the logged-in user /dev/uinput) and log in "
        "again, or run the program in an X11 session.");
}

}  // namespace tarvik
