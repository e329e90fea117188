#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/linux/keyboard_capture_backends.h"
#include "platform/system.h"

namespace tarvik {

namespace {

constexpr const char* kInputFolder = "/dev/input";

class UnavailableKeyboardCapture final : public KeyboardCapture {
  public:
    explicit UnavailableKeyboardCapture(std::string problem) : problem_(std::move(problem)) {}
    bool start(std::function<void(const CapturedKey&)>) override { return false; }
    void stop() override {}
    Reach reach() const override { return Reach::OwnWindow; }
    std::string problem() const override { return problem_; }

  private:
    std::string problem_;
};

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr ||
           (type != nullptr && std::string_view(type) == "wayland");
}

}  // namespace

std::unique_ptr<KeyboardCapture> makeUnavailableKeyboardCapture(std::string problem) {
    return std::make_unique<UnavailableKeyboardCapture>(std::move(problem));
}

std::unique_ptr<KeyboardCapture> makeSystemKeyboardCapture(const Clock& clock) {
    // The keyboards are opened afresh for each recording, so that one
    // plugged in meanwhile takes part and none is held open in between.
    std::string evdevProblem;
    if (!openEvdevKeyboards(kInputFolder, evdevProblem).empty()) {
        return makeEvdevKeyboardCapture(
            [](std::string& problem) { return openEvdevKeyboards(kInputFolder, problem); }, clock,
            makeSystemKeyboardLayout());
    }
    // Under Wayland an X grab would only take the keys meant for X programs.
    if (isWaylandSession()) {
        return makeUnavailableKeyboardCapture(
            "In a Wayland session no program may take the whole keyboard, and " + evdevProblem +
            ". Recording takes the keys typed into this window.");
    }
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return makeX11KeyboardCapture({}, clock, makeSystemKeyboardLayout());
    }
    return makeUnavailableKeyboardCapture(
        "Without an X display the keyboard cannot be captured, "
        "and " +
        evdevProblem + ". Recording takes the keys typed into this window.");
}

}  // namespace tarvik
