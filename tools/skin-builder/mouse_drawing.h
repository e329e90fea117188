// The top view of the mouse: its body, its eight buttons and its LED.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <array>
#include <optional>

namespace tarvik::skin_builder {

enum class Look { Normal, Over, Down };

struct MouseGeometry {
    QPainterPath body;
    QPainterPath groove;
    // Buttons 1-8 at index 0-7: left, right, wheel, side front, side rear,
    // top rear (behind the wheel), top front, fire (beside the left button).
    std::array<QPainterPath, 8> buttons;
    // The highlight areas; no two overlap, each holds its button.
    std::array<QRect, 8> highlightRects;
    // Where a leader line from a button's card ends.
    std::array<QPointF, 8> anchors;
    QRect palmLogoRect;
    QPointF palmLogoCentre;
    double scale = 1;  // pixels per unit of the design (half the body width is 1)
};

// The mouse with its front at `top`, centred on `centreX`, `halfWidth` and
// `length` in pixels.
MouseGeometry mouseGeometry(double centreX, double top, double halfWidth, double length);

// How the mouse's LED (the logo, the wheel stripe and the underglow) shows.
struct MouseLight {
    enum class Kind { Plain, Lit, Dark } kind = Kind::Plain;
    QColor colour;
};

// The body and buttons at rest.
void paintMouse(QPainter& painter, const MouseGeometry& mouse, MouseLight light);
// The hover or pressed look of one button, inside its highlight area only.
void paintMouseButtonLook(QPainter& painter, const MouseGeometry& mouse, int button, Look look);
void paintPalmLogoLook(QPainter& painter, const MouseGeometry& mouse, Look look);

// A soft light around a shape, `radius` pixels wide.
// `gain` above 1 makes the light stronger near the shape.
void paintBlurredGlow(QPainter& painter, const QPainterPath& shape, QColor colour, double radius,
                      double gain = 1.0);

// The brand mark on the palm.
QPainterPath palmLogo(const MouseGeometry& mouse);

// The brand mark, fitted into `box`.
QPainterPath brandMark(const QRectF& box);

}  // namespace tarvik::skin_builder
