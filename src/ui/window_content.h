// What a window of the program shows and how it answers the pointer and the
// keys: the main window's behaviour, a popup's, the warning's, or a test's
// stand-in. The front ends pass their window's events in, in window
// coordinates, on the window's thread.
#pragma once

#include <cstdint>

#include "ui/canvas.h"

namespace tarvik {

// The keys a dialog answers to.
enum class DialogKey { Enter, Escape };

class WindowContent {
  public:
    virtual ~WindowContent() = default;
    // One whole paint, composed into `canvas` (the window's size).
    virtual void paint(Canvas& canvas) = 0;
    // Whether paint() given a canvas that holds its last paint (see
    // Canvas::heldPaint) leaves every pixel as a whole paint would: the front
    // end then keeps its window image as it is between paints instead of
    // clearing it.
    virtual bool paintsOverItsLastPaint() const { return false; }
    virtual void pointerMoved(std::int32_t x, std::int32_t y) = 0;
    virtual void buttonPressed(std::int32_t x, std::int32_t y) = 0;
    virtual void buttonReleased(std::int32_t x, std::int32_t y) = 0;
    // The release will not come (a window drag or a modal box took it).
    virtual void pointerReleaseLost() {}
    // The right button was released over the window itself (not over one of
    // its native controls).
    virtual void secondaryButtonReleased(std::int32_t, std::int32_t) {}
    virtual void keyPressed(DialogKey) {}
    // The system asked the window to close (a window manager's close).
    virtual void closeRequested() {}
};

}  // namespace tarvik
