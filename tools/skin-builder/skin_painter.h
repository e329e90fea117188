// Drawing of the skin's images from the description.
#pragma once

#include <QImage>
#include <QPainter>

#include "mouse_drawing.h"
#include "skin_description.h"

namespace tarvik::skin_builder {

enum class Page { Main, Advanced, Colour };

// A whole page image in one look; on the colour page `led` is the colour the
// LED preview shows.
QImage paintPage(Page page, Look look, LedLook led = LedLook::Pink);
// The DPI knob, copied from its top-left corner onto each value mark.
QImage paintDpiKnob();
// Window and dialog masks: black inside, white outside, no grey.
QImage paintWindowMask();
QImage paintWarningMask();
QImage paintWarning(Look look);
// The function popups: `rows` rows of kMenuRowHeight and a closing line.
QImage paintMenu(int rows, int width, Look look, bool groupArrows);
QImage paintMenuMask(int rows, int width);

// The mouse of the main page, whose highlights are entries 90-97.
const MouseGeometry& mainPageMouse();

}  // namespace tarvik::skin_builder
