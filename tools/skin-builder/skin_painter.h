// Drawing of the skin's images from the description.
#pragma once

#include <QImage>
#include <QPainter>

#include "mouse_drawing.h"
#include "skin_description.h"

namespace tarvik::skin_builder {

enum class Page { Main, Advanced, Colour };

// Every image is drawn with `scale` pixels per layout pixel: 1 for the skin's
// images, 2 for their "@2x" files.

// A whole page image in one look; on the colour page `led` is the colour the
// LED preview shows.
QImage paintPage(Page page, Look look, LedLook led = LedLook::Pink, int scale = 1);
// The DPI knob, copied from its top-left corner onto each value mark.
QImage paintDpiKnob(int scale = 1);
// Window and dialog masks: black inside, white outside, no grey.
QImage paintWindowMask(int scale = 1);
QImage paintWarningMask(int scale = 1);
QImage paintWarning(Look look, int scale = 1);
// The function popups: `rows` rows of kMenuRowHeight and a closing line.
QImage paintMenu(int rows, int width, Look look, bool groupArrows, int scale = 1);
QImage paintMenuMask(int rows, int width, int scale = 1);

// The mouse of the main page, whose highlights are entries 90-97.
const MouseGeometry& mainPageMouse();

}  // namespace tarvik::skin_builder
