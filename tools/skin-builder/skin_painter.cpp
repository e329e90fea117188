#include "skin_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "palette.h"
#include "shapes.h"

namespace tarvik::skin_builder {

namespace {

using namespace palette;

// ---- shapes and light ---------------------------------------------------

void fillRounded(QPainter& p, const QRectF& r, double radius, const QBrush& brush) {
    p.fillPath(roundedPath(r, radius), brush);
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, QColor colour, double width = 1.0) {
    p.strokePath(roundedPath(r, radius), QPen(colour, width));
}

// Light spreading out from a shape, fading over `size` pixels.
void outerGlow(QPainter& p, const QRectF& r, double radius, QColor colour, int size, int alpha) {
    for (int i = size; i >= 1; --i) {
        const double t = 1.0 - (i - 1.0) / size;
        strokeRounded(p, r.adjusted(-i, -i, i, i), radius + i,
                      withAlpha(colour, static_cast<int>(alpha * t * t)), 1.0);
    }
}

// Light along the inside of a shape's edge.
void innerGlow(QPainter& p, const QRectF& r, double radius, QColor colour, int size, int alpha) {
    for (int i = 1; i <= size; ++i) {
        const double t = 1.0 - (i - 1.0) / size;
        strokeRounded(p, r.adjusted(i, i, -i, -i), std::max(1.0, radius - i),
                      withAlpha(colour, static_cast<int>(alpha * t * t)), 1.0);
    }
}

// A rectangle whose 1-pixel edges fall on whole pixels.
QRectF crisp(const QRect& r, double inset) {
    return QRectF(r).adjusted(inset + 0.5, inset + 0.5, -inset - 0.5, -inset - 0.5);
}

QFont decorationFont(const char* family, int pixelSize, int weight) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// ---- icons ----------------------------------------------------------------

void paintIcon(QPainter& p, Icon icon, const QRectF& box, QColor colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const double s = std::min(box.width(), box.height());
    QPen pen(colour, std::max(1.4, s * 0.075), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case Icon::Mouse: {
            const QRectF body(c.x() - s * 0.22, c.y() - s * 0.34, s * 0.44, s * 0.68);
            p.drawRoundedRect(body, s * 0.2, s * 0.2);
            p.drawLine(QPointF(c.x(), body.top() + s * 0.02), QPointF(c.x(), c.y() - s * 0.06));
            break;
        }
        case Icon::Gauge: {
            const QRectF arc(c.x() - s * 0.32, c.y() - s * 0.28, s * 0.64, s * 0.64);
            p.drawArc(arc, 200 * 16, -220 * 16);
            p.drawLine(c + QPointF(0, s * 0.04), c + QPointF(s * 0.18, -s * 0.14));
            p.setBrush(colour);
            p.drawEllipse(c + QPointF(0, s * 0.04), s * 0.05, s * 0.05);
            break;
        }
        case Icon::Wheel: {
            const QRectF wheel(c.x() - s * 0.12, c.y() - s * 0.3, s * 0.24, s * 0.6);
            p.drawRoundedRect(wheel, s * 0.12, s * 0.12);
            for (int i = -1; i <= 1; ++i) {
                p.drawLine(QPointF(wheel.left() + s * 0.06, c.y() + i * s * 0.12),
                           QPointF(wheel.right() - s * 0.06, c.y() + i * s * 0.12));
            }
            break;
        }
        case Icon::Keyboard: {
            const QRectF board(c.x() - s * 0.34, c.y() - s * 0.2, s * 0.68, s * 0.42);
            p.drawRoundedRect(board, s * 0.06, s * 0.06);
            p.setPen(QPen(colour, std::max(1.2, s * 0.06), Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 4; ++i) {
                const double x = board.left() + s * 0.13 + i * s * 0.14;
                p.drawPoint(QPointF(x, board.top() + s * 0.12));
                p.drawPoint(QPointF(x, board.top() + s * 0.22));
            }
            p.drawLine(QPointF(board.left() + s * 0.2, board.bottom() - s * 0.09),
                       QPointF(board.right() - s * 0.2, board.bottom() - s * 0.09));
            break;
        }
        case Icon::Bolt: {
            QPolygonF bolt;
            bolt << c + QPointF(s * 0.06, -s * 0.34) << c + QPointF(-s * 0.18, s * 0.04)
                 << c + QPointF(0, s * 0.04) << c + QPointF(-s * 0.06, s * 0.34)
                 << c + QPointF(s * 0.18, -s * 0.04) << c + QPointF(0, -s * 0.04);
            p.drawPolygon(bolt);
            break;
        }
        case Icon::Bulb: {
            p.drawEllipse(c + QPointF(0, -s * 0.08), s * 0.2, s * 0.2);
            p.drawLine(c + QPointF(-s * 0.09, s * 0.2), c + QPointF(s * 0.09, s * 0.2));
            p.drawLine(c + QPointF(-s * 0.06, s * 0.3), c + QPointF(s * 0.06, s * 0.3));
            break;
        }
        case Icon::Minus:
            p.drawLine(c - QPointF(s * 0.22, 0), c + QPointF(s * 0.22, 0));
            break;
        case Icon::Plus:
            p.drawLine(c - QPointF(s * 0.22, 0), c + QPointF(s * 0.22, 0));
            p.drawLine(c - QPointF(0, s * 0.22), c + QPointF(0, s * 0.22));
            break;
        case Icon::SlowWave:
        case Icon::FastWave: {
            const int waves = icon == Icon::SlowWave ? 1 : 3;
            QPainterPath wave(c + QPointF(-s * 0.4, 0));
            const double step = s * 0.8 / (2 * waves);
            for (int i = 0; i < 2 * waves; ++i) {
                const double x0 = c.x() - s * 0.4 + i * step;
                const double dir = (i % 2 == 0) ? -1 : 1;
                wave.cubicTo(QPointF(x0 + step * 0.35, c.y() + dir * s * 0.3),
                             QPointF(x0 + step * 0.65, c.y() + dir * s * 0.3),
                             QPointF(x0 + step, c.y()));
            }
            p.drawPath(wave);
            break;
        }
        case Icon::Steady: {
            p.drawEllipse(c, s * 0.14, s * 0.14);
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                const QPointF d(std::cos(a), std::sin(a));
                p.drawLine(c + d * s * 0.26, c + d * s * 0.38);
            }
            break;
        }
        case Icon::Off: {
            p.drawArc(QRectF(c.x() - s * 0.28, c.y() - s * 0.26, s * 0.56, s * 0.56), 120 * 16,
                      300 * 16);
            p.drawLine(c + QPointF(0, -s * 0.36), c + QPointF(0, -s * 0.04));
            break;
        }
        case Icon::None:
            break;
    }
    p.restore();
}

// ---- entries ----------------------------------------------------------------

void paintButton(QPainter& p, const QRect& rect, Look look, bool primary) {
    const QRectF r = crisp(rect, 2);
    const double radius = 6;
    switch (look) {
        case Look::Normal:
            if (primary) {
                fillRounded(p, r, radius, vertical(r, QColor(82, 22, 32), QColor(52, 14, 21)));
                strokeRounded(p, r, radius, withAlpha(kAccent, 210));
            } else {
                fillRounded(p, r, radius, vertical(r, QColor(40, 44, 53), QColor(30, 33, 40)));
                strokeRounded(p, r, radius, QColor(56, 62, 75));
            }
            p.setPen(QPen(QColor(255, 255, 255, 14), 1));
            p.drawLine(QPointF(r.left() + radius, r.top() + 1),
                       QPointF(r.right() - radius, r.top() + 1));
            break;
        case Look::Over:
            outerGlow(p, r, radius, kAccent, 2, 90);
            if (primary) {
                fillRounded(p, r, radius, vertical(r, QColor(128, 30, 44), QColor(84, 20, 30)));
            } else {
                fillRounded(p, r, radius, vertical(r, QColor(50, 55, 66), QColor(38, 42, 51)));
            }
            innerGlow(p, r, radius, kAccent, 4, 46);
            strokeRounded(p, r, radius, kAccentBright);
            break;
        case Look::Down:
            outerGlow(p, r, radius, kAccent, 2, 120);
            fillRounded(p, r, radius, vertical(r, QColor(168, 32, 46), QColor(112, 20, 32)));
            innerGlow(p, r, radius, QColor(0, 0, 0), 2, 60);
            strokeRounded(p, r, radius, kAccentBright);
            break;
    }
}

void paintSegment(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 1);
    const double radius = 5;
    switch (look) {
        case Look::Normal:
            fillRounded(p, r, radius, vertical(r, QColor(36, 40, 48), QColor(28, 31, 38)));
            strokeRounded(p, r, radius, QColor(52, 57, 68));
            break;
        case Look::Over:
            fillRounded(p, r, radius, vertical(r, QColor(48, 53, 63), QColor(38, 42, 50)));
            innerGlow(p, r, radius, kAccent, 3, 60);
            strokeRounded(p, r, radius, kAccentBright);
            break;
        case Look::Down:
            fillRounded(p, r, radius, vertical(r, QColor(110, 24, 36), QColor(70, 15, 23)));
            innerGlow(p, r, radius, kAccentBright, 2, 70);
            strokeRounded(p, r, radius, kAccentBright);
            break;
    }
}

void paintArrow(QPainter& p, const QPointF& c, double size, bool down, QColor colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double d = down ? 1 : -1;
    p.drawLine(c - QPointF(0, d * size), c + QPointF(0, d * size));
    p.drawLine(c + QPointF(0, d * size), c + QPointF(-size * 0.55, d * size * 0.4));
    p.drawLine(c + QPointF(0, d * size), c + QPointF(size * 0.55, d * size * 0.4));
    p.restore();
}

void paintChevron(QPainter& p, const QPointF& c, double size, bool down, QColor colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF v;
    if (down) {
        v << c + QPointF(-size, -size * 0.5) << c + QPointF(0, size * 0.5)
          << c + QPointF(size, -size * 0.5);
    } else {
        v << c + QPointF(-size * 0.5, -size) << c + QPointF(size * 0.5, 0)
          << c + QPointF(-size * 0.5, size);
    }
    p.drawPolyline(v);
    p.restore();
}

// The card of one mouse button: a name strip over the function field.
QRectF cardRect(const QRect& titleRect) {
    return crisp(QRect(titleRect.x(), titleRect.y(), titleRect.width(), titleRect.height() + 30),
                 0);
}

void paintCardTitle(QPainter& p, const QRect& rect) {
    const QRectF card = cardRect(rect);
    p.save();
    p.setClipRect(rect);
    fillRounded(p, card, 6, QColor(33, 37, 45));
    strokeRounded(p, card, 6, QColor(50, 56, 67));
    // A red notch marks the card's corner.
    p.fillRect(QRectF(card.left() + 1, card.top() + 5, 2, 12), kAccent);
    p.restore();
}

void paintDropdown(QPainter& p, const QRect& rect, Look look) {
    const QRect titleRect(rect.x(), rect.y() - 22, rect.width(), 22);
    const QRectF card = cardRect(titleRect);
    const QRectF field = crisp(rect, 0);
    QPainterPath fieldShape;
    fieldShape.addRoundedRect(card, 6, 6);
    QPainterPath lower;
    lower.addRect(QRectF(field.left() - 1, field.top(), field.width() + 2, field.height() + 2));
    fieldShape = fieldShape.intersected(lower);
    const QColor fill = look == Look::Normal ? QColor(20, 22, 28)
                        : look == Look::Over ? QColor(27, 30, 37)
                                             : QColor(58, 16, 24);
    p.fillPath(fieldShape, fill);
    p.setPen(QPen(QColor(44, 49, 59), 1));
    p.drawLine(QPointF(field.left() + 1, field.top()), QPointF(field.right() - 1, field.top()));
    strokeRounded(p, card, 6, QColor(50, 56, 67));
    QColor chevron = kIcon;
    if (look != Look::Normal) {
        const QRectF edge = field.adjusted(0, 0, 0, 0);
        QPainterPath outline;
        outline.addRoundedRect(edge, 5, 5);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 1; i <= 3; ++i) {
            p.strokePath(roundedPath(edge.adjusted(i, i, -i, -i), 5),
                         QPen(withAlpha(kAccent, 60 / i), 1));
        }
        p.strokePath(outline, QPen(look == Look::Over ? kAccent : kAccentBright, 1));
        p.restore();
        chevron = look == Look::Over ? kAccentBright : kIconBright;
    }
    paintChevron(p, QPointF(field.right() - 14, field.center().y()), 4.5, true, chevron);
}

void paintCheckBox(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 3);
    switch (look) {
        case Look::Normal:
            fillRounded(p, r, 4, QColor(16, 18, 23));
            strokeRounded(p, r, 4, QColor(70, 77, 92));
            break;
        case Look::Over:
            outerGlow(p, r, 4, kAccent, 2, 110);
            fillRounded(p, r, 4, QColor(24, 26, 32));
            strokeRounded(p, r, 4, kAccentBright);
            break;
        case Look::Down: {
            fillRounded(p, r, 4, vertical(r, kAccentBright, kAccent));
            strokeRounded(p, r, 4, QColor(255, 130, 140));
            QPainterPath tick(r.topLeft() + QPointF(r.width() * 0.24, r.height() * 0.52));
            tick.lineTo(r.topLeft() + QPointF(r.width() * 0.43, r.height() * 0.72));
            tick.lineTo(r.topLeft() + QPointF(r.width() * 0.77, r.height() * 0.3));
            p.strokePath(tick, QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            break;
        }
    }
}

QRectF knobShape(const QRect& rect) {
    const QPointF c = QRectF(rect).center();
    return QRectF(c.x() - 14, c.y() - 5.5, 28, 11);
}

void paintKnob(QPainter& p, const QRect& rect) {
    const QRectF k = knobShape(rect);
    outerGlow(p, k, 5.5, kAccent, 2, 90);
    fillRounded(p, k, 5.5, vertical(k, QColor(255, 104, 114), QColor(196, 28, 44)));
    strokeRounded(p, k, 5.5, QColor(255, 150, 158), 1.0);
    p.setPen(QPen(QColor(120, 10, 22), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(k.center().x() - 5, k.center().y()),
               QPointF(k.center().x() + 5, k.center().y()));
}

constexpr int kTrackTop = 186;
constexpr int kTrackBottom = 338;

void paintTrack(QPainter& p, double cx) {
    const QRectF track(cx - 2, kTrackTop, 4, kTrackBottom - kTrackTop);
    fillRounded(p, track, 2, kTrack);
}

void paintDpiMark(QPainter& p, const QRect& rect, Look look) {
    const QRectF k = knobShape(rect);
    switch (look) {
        case Look::Normal:
            p.fillRect(QRectF(k.center().x() - 7, k.center().y() - 1, 14, 2), QColor(84, 91, 106));
            break;
        case Look::Over:
            fillRounded(p, k, 5.5, withAlpha(kAccent, 70));
            strokeRounded(p, k, 5.5, kAccentBright, 1.2);
            break;
        case Look::Down:
            fillRounded(p, k, 5.5, vertical(k, QColor(150, 24, 36), QColor(100, 16, 26)));
            strokeRounded(p, k, 5.5, kAccent, 1.2);
            break;
    }
}

const QColor kSelectorInside(16, 18, 23);

void paintDpiSelector(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 2);
    const double radius = r.height() / 2;
    if (look != Look::Normal) {
        outerGlow(p, r, radius, kAccent, 2, look == Look::Over ? 90 : 140);
    }
    fillRounded(p, r, radius, kSelectorInside);
    strokeRounded(p, r, radius,
                  look == Look::Normal ? QColor(58, 64, 77)
                  : look == Look::Over ? kAccent
                                       : kAccentBright,
                  look == Look::Down ? 1.6 : 1.0);
}

void paintDpiIndicator(QPainter& p, const QRect& rect, Look look, int level) {
    p.fillRect(rect, kSelectorInside);
    const QPointF c = QRectF(rect).center();
    if (look != Look::Down) {
        p.setPen(QPen(QColor(64, 70, 82), 1));
        p.setBrush(QColor(36, 39, 46));
        p.drawEllipse(c, 4.0, 4.0);
        return;
    }
    const QColor led = levelColour(level);
    for (int i = 7; i >= 5; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(led, 40));
        p.drawEllipse(c, i * 1.0, i * 1.0);
    }
    QRadialGradient light(c - QPointF(1, 1), 5);
    light.setColorAt(0, led.lighter(170));
    light.setColorAt(1, led);
    p.setBrush(light);
    p.drawEllipse(c, 4.5, 4.5);
}

void paintHeaderIcon(QPainter& p, const QRect& rect, Look look, Icon icon) {
    const QRectF r = QRectF(rect).adjusted(2, 2, -2, -2);
    if (look != Look::Normal) {
        p.setPen(Qt::NoPen);
        QRadialGradient halo(r.center(), r.width() * 0.6);
        halo.setColorAt(0, withAlpha(kAccent, look == Look::Over ? 70 : 110));
        halo.setColorAt(1, withAlpha(kAccent, 0));
        p.setBrush(halo);
        p.drawEllipse(r.center(), r.width() * 0.6, r.width() * 0.6);
    }
    paintIcon(p, icon, r, look == Look::Normal ? kAccent : kAccentBright);
}

void paintToggle(QPainter& p, const QRect& rect, Look look) {
    paintButton(p, rect, look == Look::Down ? Look::Normal : look, false);
    const QRectF r = crisp(rect, 2);
    const QPointF dot(r.left() + 13, r.center().y());
    if (look == Look::Down) {
        // On: the light glows red.
        fillRounded(p, r, 6, vertical(r, QColor(92, 22, 33), QColor(60, 14, 22)));
        strokeRounded(p, r, 6, kAccent);
        for (int i = 7; i >= 4; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(kAccentBright, 45));
            p.drawEllipse(dot, i * 1.0, i * 1.0);
        }
        p.setBrush(QColor(255, 170, 176));
        p.drawEllipse(dot, 3.5, 3.5);
    } else {
        p.setPen(QPen(QColor(70, 76, 90), 1));
        p.setBrush(QColor(22, 24, 30));
        p.drawEllipse(dot, 3.5, 3.5);
    }
}

void paintFireBar(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 0);
    const double radius = 6;
    if (look == Look::Down) {
        fillRounded(p, r, radius, horizontal(r, QColor(110, 18, 30), kAccentBright));
        p.setPen(QPen(QColor(255, 255, 255, 50), 1));
        p.drawLine(QPointF(r.left() + 4, r.top() + 2), QPointF(r.right() - 4, r.top() + 2));
        strokeRounded(p, r, radius, kAccentBright);
        return;
    }
    fillRounded(p, r, radius, QColor(13, 15, 19));
    for (int i = 1; i < 10; ++i) {
        const double x = std::floor(r.left() + r.width() * i / 10.0) + 0.5;
        p.setPen(QPen(QColor(38, 42, 51), 1));
        p.drawLine(QPointF(x, r.top() + 5), QPointF(x, r.bottom() - 5));
    }
    strokeRounded(p, r, radius, look == Look::Over ? kAccent : QColor(50, 56, 67));
    if (look == Look::Over) {
        innerGlow(p, r, radius, kAccent, 3, 50);
    }
}

void paintInset(QPainter& p, const QRect& rect, Look look, double radius) {
    const QRectF r = crisp(rect, 1);
    fillRounded(p, r, radius, QColor(10, 11, 14));
    innerGlow(p, r, radius, QColor(0, 0, 0), 2, 120);
    strokeRounded(p, r, radius, look == Look::Normal ? QColor(46, 51, 61) : QColor(78, 86, 101));
}

void paintLedMode(QPainter& p, const QRect& rect, Look look, Icon icon) {
    const QRectF r = crisp(rect, 1);
    const double radius = 8;
    QColor iconColour = kIcon;
    switch (look) {
        case Look::Normal:
            fillRounded(p, r, radius, vertical(r, QColor(33, 37, 45), QColor(26, 29, 35)));
            strokeRounded(p, r, radius, QColor(50, 56, 67));
            break;
        case Look::Over:
            fillRounded(p, r, radius, vertical(r, QColor(42, 47, 56), QColor(33, 37, 44)));
            innerGlow(p, r, radius, kAccent, 4, 50);
            strokeRounded(p, r, radius, kAccentBright);
            iconColour = kAccentBright;
            break;
        case Look::Down:
            fillRounded(p, r, radius, horizontal(r, QColor(112, 22, 34), QColor(46, 14, 20)));
            strokeRounded(p, r, radius, kAccentBright);
            iconColour = Qt::white;
            break;
    }
    paintIcon(p, icon, QRectF(r.left() + 12, r.center().y() - 14, 28, 28), iconColour);
    // A radio mark on the right.
    const QPointF dot(r.right() - 22, r.center().y());
    p.setPen(QPen(look == Look::Down ? QColor(255, 170, 176) : QColor(78, 85, 99), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(dot, 6.5, 6.5);
    if (look == Look::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(dot, 3.2, 3.2);
    }
}

void paintLedPreview(QPainter& p, const QRect& rect, LedLook led) {
    QRadialGradient stage(QRectF(rect).center() + QPointF(0, 30), rect.height() * 0.7);
    stage.setColorAt(0, QColor(30, 33, 40));
    stage.setColorAt(1, kPanel);
    p.fillRect(rect, stage);
    const double cx = rect.center().x() + 0.5;
    const MouseGeometry mouse = mouseGeometry(cx, rect.top() + 34, 76, 292);
    MouseLight light;
    if (led == LedLook::Dark) {
        light.kind = MouseLight::Kind::Dark;
    } else {
        light.kind = MouseLight::Kind::Lit;
        light.colour = ledColour(led);
    }
    paintMouse(p, mouse, light);
}

void paintLanguage(QPainter& p, const QRect& rect, Look look, bool chinese) {
    // Both halves belong to one pill; each draws its own half.
    const QRect pill =
        chinese ? QRect(rect.x(), rect.y(), rect.width() * 2, rect.height())
                : QRect(rect.x() - rect.width(), rect.y(), rect.width() * 2, rect.height());
    const QRectF r = crisp(pill, 0);
    const double radius = r.height() / 2;
    p.save();
    p.setClipRect(rect);
    if (look == Look::Down) {
        fillRounded(p, r, radius, vertical(r, kAccentBright, kAccent));
    } else {
        fillRounded(p, r, radius, look == Look::Over ? QColor(40, 44, 54) : QColor(26, 29, 36));
    }
    strokeRounded(p, r, radius, look == Look::Normal ? QColor(56, 62, 75) : kAccentBright);
    const QColor ink = look == Look::Normal ? kIcon : Qt::white;
    p.setPen(ink);
    if (chinese) {
        p.setFont(decorationFont("WenQuanYi Zen Hei", 13, QFont::Normal));
        p.drawText(QRectF(rect).adjusted(2, 0, 0, 0), Qt::AlignCenter, QString::fromUtf8("中文"));
    } else {
        p.setFont(decorationFont("DejaVu Sans", 11, QFont::Bold));
        p.drawText(QRectF(rect).adjusted(0, 0, -2, 0), Qt::AlignCenter, "EN");
    }
    p.restore();
}

void paintWindowButton(QPainter& p, const QRect& rect, Look look, bool close) {
    const QRectF r = QRectF(rect).adjusted(1, 1, -1, -1);
    if (look != Look::Normal) {
        const QColor fill = close ? (look == Look::Over ? kAccent : kAccentDeep)
                                  : (look == Look::Over ? QColor(52, 57, 68) : QColor(36, 40, 48));
        fillRounded(p, r, 6, fill);
    }
    const QColor ink = look == Look::Normal ? kIcon : Qt::white;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    if (close) {
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
    } else {
        p.drawLine(c + QPointF(-6, 0.5), c + QPointF(6, 0.5));
    }
}

void paintLogo(QPainter& p, const QRect& rect, Look look) {
    const QRectF markBox(rect.left() + 2, rect.top() + 7, 30, 26);
    const QPainterPath mark = brandMark(markBox);
    if (look != Look::Normal) {
        for (int i = 5; i >= 1; --i) {
            QPainterPathStroker stroker;
            stroker.setWidth(i * 2.2);
            stroker.setJoinStyle(Qt::RoundJoin);
            p.fillPath(stroker.createStroke(mark), withAlpha(kAccent, 34));
        }
    }
    p.fillPath(mark, vertical(markBox, look == Look::Normal ? kAccentBright : QColor(255, 140, 148),
                              kAccent));
    QPainterPath word;
    QFont font = decorationFont("DejaVu Sans", 21, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    font.setItalic(true);
    word.addText(QPointF(rect.left() + 40, rect.top() + 28), font, "TARVIK");
    p.fillPath(word,
               vertical(QRectF(rect), QColor(246, 247, 250),
                        look == Look::Normal ? QColor(170, 176, 190) : QColor(220, 224, 232)));
}

void paintStatusBar(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 0);
    const double radius = r.height() / 2;
    fillRounded(p, r, radius, QColor(11, 12, 16));
    innerGlow(p, r, radius, QColor(0, 0, 0), 2, 110);
    strokeRounded(p, r, radius, look == Look::Normal ? QColor(42, 47, 57) : QColor(70, 77, 92));
    const QPointF dot(r.left() + 17, r.center().y());
    for (int i = 6; i >= 4; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kAccent, 40));
        p.drawEllipse(dot, i * 1.0, i * 1.0);
    }
    p.setBrush(kAccentBright);
    p.drawEllipse(dot, 3.0, 3.0);
}

void paintTab(QPainter& p, const QRect& rect, Look look) {
    const QRectF r(rect);
    if (look == Look::Normal) {
        p.setPen(QPen(QColor(40, 44, 54), 1));
        p.drawLine(QPointF(r.right() + 0.5, r.top() + 14),
                   QPointF(r.right() + 0.5, r.bottom() - 12));
        return;
    }
    QLinearGradient light(r.bottomLeft(), r.topLeft());
    light.setColorAt(0, withAlpha(kAccent, look == Look::Over ? 46 : 84));
    light.setColorAt(1, withAlpha(kAccent, 0));
    if (look == Look::Down) {
        fillRounded(p, r.adjusted(1, 0, -1, 8), 6, QColor(255, 255, 255, 9));
    }
    p.fillRect(r.adjusted(1, 0, -1, 0), light);
    const double barHeight = look == Look::Over ? 2 : 3;
    const QRectF bar(r.left() + 14, r.bottom() + 1 - barHeight, r.width() - 28, barHeight);
    if (look == Look::Down) {
        for (int i = 4; i >= 1; --i) {
            fillRounded(p, bar.adjusted(-i, -i, i, 0), 2, withAlpha(kAccent, 30));
        }
    }
    fillRounded(p, bar, 1.5, look == Look::Over ? withAlpha(kAccent, 200) : kAccentBright);
}

void paintProfileItem(QPainter& p, const QRect& rect, Look look) {
    const QRectF r = crisp(rect, 1);
    const double radius = 7;
    const QPointF dot(r.left() + 18, r.center().y());
    switch (look) {
        case Look::Normal:
            fillRounded(p, r, radius, QColor(28, 31, 38));
            strokeRounded(p, r, radius, QColor(44, 49, 59));
            p.setPen(QPen(QColor(78, 85, 99), 1.4));
            p.setBrush(Qt::NoBrush);
            break;
        case Look::Over:
            fillRounded(p, r, radius, QColor(36, 40, 48));
            innerGlow(p, r, radius, kAccent, 3, 50);
            strokeRounded(p, r, radius, kAccentBright);
            p.setPen(QPen(kAccentBright, 1.4));
            p.setBrush(Qt::NoBrush);
            break;
        case Look::Down:
            fillRounded(p, r, radius, horizontal(r, QColor(150, 28, 42), QColor(82, 18, 28)));
            strokeRounded(p, r, radius, kAccentBright);
            p.setPen(QPen(Qt::white, 1.4));
            p.setBrush(Qt::white);
            break;
    }
    p.drawEllipse(dot, 4.0, 4.0);
}

void paintSwatch(QPainter& p, const QRect& rect, Look look, int level) {
    const QRectF r(rect);
    const QColor colour = levelColour(level);
    fillRounded(p, r.adjusted(1, 1, -1, -1), 2,
                look == Look::Normal ? colour.darker(135) : colour.lighter(125));
}

void paintStepButton(QPainter& p, const QRect& rect, Look look, Icon icon) {
    paintButton(p, rect, look, false);
    paintIcon(p, icon, QRectF(rect).adjusted(6, 6, -6, -6),
              look == Look::Normal ? kIconBright : Qt::white);
}

struct PaintContext {
    LedLook led = LedLook::Pink;
};

void paintEntry(QPainter& p, const EntrySpec& e, Look look, const PaintContext& context) {
    p.save();
    p.setClipRect(e.rect);
    p.setRenderHint(QPainter::Antialiasing);
    switch (e.style) {
        case Style::Text:
        case Style::PanelTitle:
        case Style::EditBox:
            break;
        case Style::CardTitle:
            paintCardTitle(p, e.rect);
            break;
        case Style::Logo:
            paintLogo(p, e.rect, look);
            break;
        case Style::StatusBar:
            paintStatusBar(p, e.rect, look);
            break;
        case Style::Button:
            paintButton(p, e.rect, look, false);
            break;
        case Style::PrimaryButton:
            paintButton(p, e.rect, look, true);
            break;
        case Style::Tab:
            paintTab(p, e.rect, look);
            break;
        case Style::ProfileItem:
            paintProfileItem(p, e.rect, look);
            break;
        case Style::MinimiseIcon:
            paintWindowButton(p, e.rect, look, false);
            break;
        case Style::CloseIcon:
            paintWindowButton(p, e.rect, look, true);
            break;
        case Style::LanguageChinese:
            paintLanguage(p, e.rect, look, true);
            break;
        case Style::LanguageEnglish:
            paintLanguage(p, e.rect, look, false);
            break;
        case Style::Dropdown:
            paintDropdown(p, e.rect, look);
            break;
        case Style::Segment:
            paintSegment(p, e.rect, look);
            if (e.index == 41 || e.index == 42) {
                paintArrow(p, QPointF(e.rect.left() + 18, e.rect.center().y() + 0.5), 6,
                           e.variant == 0, look == Look::Normal ? kIcon : Qt::white);
            }
            break;
        case Style::CheckBox:
            paintCheckBox(p, e.rect, look);
            break;
        case Style::DpiMark:
            paintDpiMark(p, e.rect, look);
            break;
        case Style::DpiSelector:
            paintDpiSelector(p, e.rect, look);
            break;
        case Style::DpiIndicator:
            paintDpiIndicator(p, e.rect, look, e.variant);
            break;
        case Style::HeaderIcon:
            paintHeaderIcon(p, e.rect, look, e.icon);
            break;
        case Style::LevelSwatch:
            paintSwatch(p, e.rect, look, e.variant);
            break;
        case Style::PalmLogo:
            paintPalmLogoLook(p, mainPageMouse(), look);
            break;
        case Style::MouseButton:
            paintMouseButtonLook(p, mainPageMouse(), e.variant - 1, look);
            break;
        case Style::ToggleButton:
            paintToggle(p, e.rect, look);
            break;
        case Style::FireBar:
            paintFireBar(p, e.rect, look);
            break;
        case Style::StepButton:
            paintStepButton(p, e.rect, look, e.icon);
            break;
        case Style::Readout:
            paintInset(p, e.rect, look, 6);
            break;
        case Style::Counter:
            paintInset(p, e.rect, Look::Normal, 5);
            break;
        case Style::LedMode:
            paintLedMode(p, e.rect, look, e.icon);
            break;
        case Style::LedPreview:
            paintLedPreview(p, e.rect, context.led);
            break;
    }
    p.restore();
}

// ---- backgrounds -----------------------------------------------------------

constexpr int kHeaderLine = 64;
constexpr int kFooterTop = 584;
constexpr int kSidebarRight = 176;

QPainterPath windowPath(int width, int height, double radius) {
    return roundedPath(QRectF(0, 0, width, height), radius);
}

void paintChrome(QPainter& p) {
    const QPainterPath window = windowPath(kWindowWidth, kWindowHeight, kWindowRadius);
    p.fillRect(QRect(0, 0, kWindowWidth, kWindowHeight), kOutside);
    p.fillPath(window, kWindow);
    p.save();
    p.setClipPath(window);
    const QRectF header(0, 0, kWindowWidth, kHeaderLine);
    p.fillRect(header, vertical(header, kHeaderTop, kHeaderBottom));
    p.fillRect(QRectF(0, kHeaderLine, kSidebarRight, kFooterTop - kHeaderLine), kSidebar);
    const QRectF footer(0, kFooterTop, kWindowWidth, kWindowHeight - kFooterTop);
    p.fillRect(footer, vertical(footer, QColor(22, 24, 30), QColor(16, 18, 22)));
    p.setPen(QPen(kHairline, 1));
    p.drawLine(QPointF(0, kHeaderLine - 0.5), QPointF(kWindowWidth, kHeaderLine - 0.5));
    p.drawLine(QPointF(0, kFooterTop + 0.5), QPointF(kWindowWidth, kFooterTop + 0.5));
    p.drawLine(QPointF(kSidebarRight - 0.5, kHeaderLine), QPointF(kSidebarRight - 0.5, kFooterTop));
    // The sidebar's two groups.
    p.drawLine(QPointF(24, 344.5), QPointF(kSidebarRight - 24, 344.5));
    p.drawLine(QPointF(24, 516.5), QPointF(kSidebarRight - 24, 516.5));
    // A red line of light along the top edge.
    QLinearGradient edge(QPointF(0, 0), QPointF(kWindowWidth, 0));
    edge.setColorAt(0.0, withAlpha(kAccent, 0));
    edge.setColorAt(0.25, withAlpha(kAccent, 200));
    edge.setColorAt(0.75, withAlpha(kAccent, 200));
    edge.setColorAt(1.0, withAlpha(kAccent, 0));
    p.fillRect(QRectF(kWindowRadius, 0, kWindowWidth - 2 * kWindowRadius, 1.5), edge);
    p.restore();
    p.setRenderHint(QPainter::Antialiasing);
    p.strokePath(
        roundedPath(QRectF(0.5, 0.5, kWindowWidth - 1, kWindowHeight - 1), kWindowRadius - 0.5),
        QPen(QColor(48, 53, 64), 1));
}

void paintPanel(QPainter& p, const SkinDescription::Panel& panel) {
    const QRectF r = crisp(panel.rect, 0);
    const double radius = 10;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, r, radius, kPanel);
    p.setClipPath(roundedPath(r, radius));
    const QRectF header(r.left(), r.top(), r.width(), panel.headerHeight);
    p.fillRect(header, vertical(header, kPanelHeader, QColor(26, 29, 36)));
    p.setPen(QPen(kHairline, 1));
    p.drawLine(QPointF(r.left(), r.top() + panel.headerHeight - 0.5),
               QPointF(r.right(), r.top() + panel.headerHeight - 0.5));
    QLinearGradient accent(r.topLeft(), r.topLeft() + QPointF(r.width() * 0.6, 0));
    accent.setColorAt(0, withAlpha(kAccent, 210));
    accent.setColorAt(1, withAlpha(kAccent, 0));
    p.fillRect(QRectF(r.left(), r.top(), r.width() * 0.6, 1.5), accent);
    p.setClipping(false);
    strokeRounded(p, r, radius, kPanelBorder);
    p.restore();
}

void paintControlPlace(QPainter& p, const QRect& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect).adjusted(-2.5, -2.5, 2.5, 2.5);
    fillRounded(p, frame, 4, QColor(6, 7, 9));
    strokeRounded(p, frame, 4, QColor(50, 56, 67));
    p.restore();
    p.fillRect(rect, Qt::black);
}

void paintLeaderLines(QPainter& p, const SkinDescription& d) {
    const MouseGeometry& mouse = mainPageMouse();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const EntrySpec& e : d.mainPage.entries) {
        if (e.style != Style::Dropdown) {
            continue;
        }
        const bool leftColumn = e.rect.center().x() < mouse.anchors[0].x();
        const double y = e.rect.center().y() + 0.5;
        const QPointF start(leftColumn ? e.rect.right() + 3 : e.rect.left() - 3, y);
        const QPointF elbow(start.x() + (leftColumn ? 8 : -8), y);
        const QPointF end = mouse.anchors[e.variant - 1];
        QPainterPath line(start);
        line.lineTo(elbow);
        line.lineTo(end);
        p.strokePath(line, QPen(QColor(84, 92, 108, 200), 1.0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(84, 92, 108));
        p.drawEllipse(start, 2.0, 2.0);
        p.setBrush(withAlpha(kAccent, 90));
        p.drawEllipse(end, 4.0, 4.0);
        p.setBrush(kAccentBright);
        p.drawEllipse(end, 2.0, 2.0);
    }
    p.restore();
}

void paintWheelIllustration(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(888, 474);
    const QRectF wheel(c.x() - 11, c.y() - 24, 22, 48);
    fillRounded(p, wheel, 11, vertical(wheel, QColor(30, 33, 40), QColor(48, 53, 63)));
    strokeRounded(p, wheel, 11, QColor(70, 77, 92));
    p.save();
    p.setClipPath(roundedPath(wheel, 11));
    for (double y = wheel.top() + 5; y < wheel.bottom(); y += 5) {
        p.setPen(QPen(QColor(22, 24, 29), 1.2));
        p.drawLine(QPointF(wheel.left(), y), QPointF(wheel.right(), y));
    }
    p.fillRect(QRectF(c.x() - 1, wheel.top(), 2, wheel.height()), withAlpha(kAccent, 220));
    p.restore();
    paintArrow(p, c + QPointF(-38, 0), 12, true, QColor(96, 104, 120));
    paintArrow(p, c + QPointF(38, 0), 12, false, QColor(96, 104, 120));
    p.restore();
}

void paintColourLegend(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int level = 0; level < 4; ++level) {
        const QRectF chip(208 + level * 78, 482, 70, 40);
        fillRounded(p, chip, 7, QColor(28, 31, 38));
        strokeRounded(p, chip.adjusted(0.5, 0.5, -0.5, -0.5), 7, QColor(46, 51, 61));
        const QColor colour = levelColour(level);
        const QPointF dot(chip.left() + 22, chip.center().y());
        for (int i = 10; i >= 7; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(colour, 36));
            p.drawEllipse(dot, i * 1.0, i * 1.0);
        }
        p.setBrush(colour);
        p.drawEllipse(dot, 6.5, 6.5);
        // The level's number, as on the DPI page.
        QPainterPath digit;
        digit.addText(QPointF(chip.left() + 40, chip.center().y() + 6),
                      decorationFont("DejaVu Sans", 16, QFont::Bold), QString::number(level + 1));
        p.fillPath(digit, QColor(200, 205, 215));
    }
    p.restore();
}

void paintPageBase(QPainter& p, Page page, const SkinDescription& d) {
    paintChrome(p);
    switch (page) {
        case Page::Main: {
            for (const auto& panel : d.mainPanels) {
                paintPanel(p, panel);
            }
            p.setRenderHint(QPainter::Antialiasing);
            paintMouse(p, mainPageMouse(), MouseLight{});
            for (int k = 0; k < 4; ++k) {
                paintTrack(p, 830 + 52 * k);
            }
            // Faint guides from the scale to the marks.
            for (int row = 0; row < 5; ++row) {
                p.setPen(QPen(QColor(34, 38, 46), 1, Qt::DotLine));
                const double y = 202 + 30 * row + 0.5;
                p.drawLine(QPointF(806, y), QPointF(1010, y));
            }
            paintWheelIllustration(p);
            break;
        }
        case Page::Advanced: {
            for (const auto& panel : d.advancedPanels) {
                paintPanel(p, panel);
            }
            for (const ControlSpec& control : d.advancedControls) {
                paintControlPlace(p, control.rect);
            }
            p.setPen(QPen(kHairline, 1));
            for (const int y : {224, 330, 432}) {
                p.drawLine(QPointF(696, y + 0.5), QPointF(1008, y + 0.5));
            }
            p.drawLine(QPointF(208, 512.5), QPointF(648, 512.5));
            break;
        }
        case Page::Colour: {
            for (const auto& panel : d.colourPanels) {
                paintPanel(p, panel);
            }
            // The preview panel's icon is only a picture; it has no entry.
            const QRect previewPanel = d.colourPanels.back().rect;
            paintIcon(p, Icon::Mouse,
                      QRectF(previewPanel.left() + 10, previewPanel.top() + 6, 24, 24), kAccent);
            paintColourLegend(p);
            break;
        }
    }
}

const PageSpec& pageEntries(Page page, const SkinDescription& d) {
    switch (page) {
        case Page::Main:
            return d.mainPage;
        case Page::Advanced:
            return d.advancedPage;
        case Page::Colour:
            break;
    }
    return d.colourPage;
}

// An image of `scale` pixels per layout pixel, painted in layout pixels: the
// painter enlarges every shape and text as it draws, so the "@2x" images are
// drawn afresh, not enlarged.
QImage scaledImage(int width, int height, int scale, const QColor& fill) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(fill);
    return image;
}

QImage blankImage(int width, int height, int scale) {
    return scaledImage(width, height, scale, kOutside);
}

}  // namespace

const MouseGeometry& mainPageMouse() {
    static const MouseGeometry mouse = mouseGeometry(464, 150, 84, 380);
    return mouse;
}

QImage paintPage(Page page, Look look, LedLook led, int scale) {
    const SkinDescription& d = skinDescription();
    QImage image = blankImage(kWindowWidth, kWindowHeight, scale);
    QPainter p(&image);
    paintPageBase(p, page, d);
    const PaintContext context{led};
    for (const EntrySpec& e : d.frame.entries) {
        paintEntry(p, e, look, context);
    }
    for (const EntrySpec& e : pageEntries(page, d).entries) {
        paintEntry(p, e, look, context);
    }
    if (page == Page::Main) {
        paintLeaderLines(p, d);
    }
    return image;
}

QImage paintDpiKnob(int scale) {
    const SkinDescription& d = skinDescription();
    QRect mark;
    for (const EntrySpec& e : d.mainPage.entries) {
        if (e.style == Style::DpiMark) {
            mark = e.rect;
            break;
        }
    }
    QImage image = blankImage(mark.width(), mark.height(), scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect local(0, 0, mark.width(), mark.height());
    p.fillRect(local, kPanel);
    // The track passes behind the knob exactly as on the page.
    p.fillRect(QRectF(local.width() / 2.0 - 2, 0, 4, local.height()), kTrack);
    paintKnob(p, local);
    return image;
}

QImage paintWindowMask(int scale) {
    QImage mask = scaledImage(kWindowWidth, kWindowHeight, scale, Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(windowPath(kWindowWidth, kWindowHeight, kWindowRadius), Qt::black);
    return mask;
}

QImage paintWarningMask(int scale) {
    QImage mask = scaledImage(kWarningWidth, kWarningHeight, scale, Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(windowPath(kWarningWidth, kWarningHeight, kWarningRadius), Qt::black);
    return mask;
}

QImage paintWarning(Look look, int scale) {
    const SkinDescription& d = skinDescription();
    QImage image = blankImage(kWarningWidth, kWarningHeight, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath window = windowPath(kWarningWidth, kWarningHeight, kWarningRadius);
    p.fillPath(window, vertical(QRectF(0, 0, kWarningWidth, kWarningHeight), QColor(30, 33, 41),
                                QColor(18, 20, 25)));
    p.save();
    p.setClipPath(window);
    QLinearGradient edge(QPointF(0, 0), QPointF(kWarningWidth, 0));
    edge.setColorAt(0.0, withAlpha(kAccent, 0));
    edge.setColorAt(0.5, kAccent);
    edge.setColorAt(1.0, withAlpha(kAccent, 0));
    p.fillRect(QRectF(0, 0, kWarningWidth, 2), edge);
    p.restore();
    p.strokePath(
        roundedPath(QRectF(0.5, 0.5, kWarningWidth - 1, kWarningHeight - 1), kWarningRadius - 0.5),
        QPen(withAlpha(kAccent, 150), 1));
    // A warning sign above the message.
    const QPointF c(kWarningWidth / 2.0, 38);
    QPolygonF triangle;
    triangle << c + QPointF(0, -17) << c + QPointF(19, 15) << c + QPointF(-19, 15);
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(withAlpha(kAccent, 26), i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(triangle);
    }
    p.setPen(QPen(kAccentBright, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(withAlpha(kAccent, 40));
    p.drawPolygon(triangle);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -6), c + QPointF(0, 3));
    p.drawPoint(c + QPointF(0, 9));
    const PaintContext context;
    for (const EntrySpec& e : d.warning.entries) {
        paintEntry(p, e, look, context);
    }
    return image;
}

QImage paintMenu(int rows, int width, Look look, bool groupArrows, int scale) {
    const int height = rows * kMenuRowHeight + 1;
    QImage image = blankImage(width, height, scale);
    QPainter p(&image);
    const QColor border(64, 70, 84);
    for (int r = 0; r < rows; ++r) {
        const QRectF row(0, r * kMenuRowHeight, width, kMenuRowHeight);
        switch (look) {
            case Look::Normal:
                p.fillRect(row, vertical(row, QColor(30, 33, 40), QColor(25, 28, 34)));
                break;
            case Look::Over:
                p.fillRect(row, vertical(row, QColor(50, 55, 66), QColor(42, 46, 56)));
                p.fillRect(QRectF(1, row.top() + 1, 3, kMenuRowHeight - 1), kAccentBright);
                break;
            case Look::Down:
                p.fillRect(row, vertical(row, QColor(66, 72, 86), QColor(56, 61, 73)));
                p.fillRect(QRectF(1, row.top() + 1, 4, kMenuRowHeight - 1), kAccentBright);
                break;
        }
        p.setPen(QPen(r == 0 ? border : QColor(40, 44, 53), 1));
        p.drawLine(QPointF(0, row.top() + 0.5), QPointF(width, row.top() + 0.5));
        if (groupArrows && r >= 6 && r <= 9) {
            paintChevron(p, QPointF(width - 16, row.center().y() + 0.5), 4.5, false,
                         look == Look::Normal ? kIcon : kAccentBright);
        }
    }
    p.setPen(QPen(border, 1));
    p.drawLine(QPointF(0, height - 0.5), QPointF(width, height - 0.5));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, height));
    p.drawLine(QPointF(width - 0.5, 0), QPointF(width - 0.5, height));
    return image;
}

QImage paintMenuMask(int rows, int width, int scale) {
    return scaledImage(width, rows * kMenuRowHeight + 1, scale, Qt::black);
}

}  // namespace tarvik::skin_builder
