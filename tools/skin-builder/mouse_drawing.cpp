#include "mouse_drawing.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>
#include <vector>

#include "palette.h"
#include "shapes.h"

namespace tarvik::skin_builder {

namespace {

using namespace palette;

// Design units: u across (-1 left edge .. 1 right edge), v along (0 front .. 1 rear).
struct Frame {
    double cx, top, hw, len;
    QPointF at(double u, double v) const { return {cx + u * hw, top + v * len}; }
    QRectF box(double u0, double v0, double u1, double v1) const {
        return QRectF(at(u0, v0), at(u1, v1));
    }
    QRect pixelBox(double u0, double v0, double u1, double v1) const {
        const QPointF a = at(u0, v0), b = at(u1, v1);
        const int x0 = static_cast<int>(std::lround(a.x()));
        const int y0 = static_cast<int>(std::lround(a.y()));
        return QRect(x0, y0, static_cast<int>(std::lround(b.x())) - x0,
                     static_cast<int>(std::lround(b.y())) - y0);
    }
};

struct Segment {
    QPointF c1, c2, end;
};

// The right half of the outline from the front centre to the rear centre:
// rounded front corners, nearly straight sides with a slight waist, the palm
// widest behind the middle.
const Segment kRightHalf[] = {
    {{0.30, -0.004}, {0.62, 0.0}, {0.78, 0.05}},  {{0.88, 0.085}, {0.895, 0.16}, {0.885, 0.26}},
    {{0.875, 0.34}, {0.855, 0.40}, {0.87, 0.50}}, {{0.885, 0.60}, {0.975, 0.66}, {0.975, 0.76}},
    {{0.975, 0.92}, {0.66, 1.0}, {0.0, 1.0}},
};
constexpr QPointF kFrontNotch{0.0, 0.0};

QPainterPath bodyPath(const Frame& f) {
    QPainterPath path(f.at(kFrontNotch.x(), kFrontNotch.y()));
    for (const Segment& s : kRightHalf) {
        path.cubicTo(f.at(s.c1.x(), s.c1.y()), f.at(s.c2.x(), s.c2.y()),
                     f.at(s.end.x(), s.end.y()));
    }
    // The left half mirrors the right, walked backwards.
    constexpr int n = static_cast<int>(std::size(kRightHalf));
    for (int i = n - 1; i >= 0; --i) {
        const Segment& s = kRightHalf[i];
        const QPointF start = i == 0 ? kFrontNotch : kRightHalf[i - 1].end;
        path.cubicTo(f.at(-s.c2.x(), s.c2.y()), f.at(-s.c1.x(), s.c1.y()),
                     f.at(-start.x(), start.y()));
    }
    path.closeSubpath();
    return path;
}

// Everything in front of the line where the buttons end.
QPainterPath buttonZone(const Frame& f) {
    QPainterPath zone(f.at(-1.3, -0.1));
    zone.lineTo(f.at(1.3, -0.1));
    zone.lineTo(f.at(1.3, 0.405));
    zone.cubicTo(f.at(0.6, 0.43), f.at(0.3, 0.445), f.at(0.0, 0.445));
    zone.cubicTo(f.at(-0.3, 0.445), f.at(-0.6, 0.43), f.at(-1.3, 0.405));
    zone.closeSubpath();
    return zone;
}

// Three box blurs come close to a Gaussian; edges fade into transparency.
void blurPass(std::vector<float>& values, int width, int height, int radius, bool rows) {
    std::vector<float> line(static_cast<std::size_t>(rows ? width : height));
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return values[rows ? static_cast<std::size_t>(l) * width + i
                               : static_cast<std::size_t>(i) * width + l];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        }
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = sum * scale;
            const int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0 && out < length) ? at(out) : 0.0f;
            sum += (in >= 0 && in < length) ? at(in) : 0.0f;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = line[static_cast<std::size_t>(i)];
        }
    }
}

constexpr double kGrooveHalf = 0.125;
constexpr double kButtonOuter = 0.66;  // the main buttons end here; the shell's sides go on

}  // namespace

void paintBlurredGlow(QPainter& p, const QPainterPath& shape, QColor colour, double radius,
                      double gain) {
    const int r = std::max(1, static_cast<int>(std::lround(radius / 1.7)));
    const QRect area = shape.boundingRect().toAlignedRect().adjusted(-4 * r, -4 * r, 4 * r, 4 * r);
    QImage coverage(area.size(), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter cp(&coverage);
        cp.setRenderHint(QPainter::Antialiasing);
        cp.translate(-area.topLeft());
        cp.fillPath(shape, Qt::black);
    }
    const int w = area.width(), h = area.height();
    std::vector<float> values(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = coverage.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            values[static_cast<std::size_t>(y) * w + x] = line[x] / 255.0f;
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        blurPass(values, w, h, r, true);
        blurPass(values, w, h, r, false);
    }
    QImage glow(area.size(), QImage::Format_ARGB32_Premultiplied);
    const float alpha = static_cast<float>(colour.alphaF());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = std::min(1.0f, values[static_cast<std::size_t>(y) * w + x] *
                                               static_cast<float>(gain)) *
                            alpha;
            const auto scaled = [a](int channel) {
                return static_cast<int>(static_cast<float>(channel) * a);
            };
            line[x] = qRgba(scaled(colour.red()), scaled(colour.green()), scaled(colour.blue()),
                            scaled(255));
        }
    }
    p.drawImage(area.topLeft(), glow);
}

QPainterPath palmLogo(const MouseGeometry& m) {
    const double size = m.scale * 0.42;
    return brandMark(
        QRectF(m.palmLogoCentre - QPointF(size / 2, size * 0.42), QSizeF(size, size * 0.84)));
}

MouseGeometry mouseGeometry(double centreX, double top, double halfWidth, double length) {
    const Frame f{centreX, top, halfWidth, length};
    MouseGeometry m;
    m.scale = halfWidth;
    m.body = bodyPath(f);
    const QPainterPath zone = buttonZone(f).intersected(m.body);
    QPainterPath leftSide, rightSide, middle;
    leftSide.addRect(f.box(-kButtonOuter, -0.2, -kGrooveHalf, 1.2));
    rightSide.addRect(f.box(kGrooveHalf, -0.2, kButtonOuter, 1.2));
    middle.addRect(f.box(-kGrooveHalf, 0.02, kGrooveHalf, 0.41));
    m.groove = middle.intersected(m.body);
    m.buttons[0] = zone.intersected(leftSide);
    m.buttons[1] = zone.intersected(rightSide);
    const double r = 0.05 * halfWidth;
    m.buttons[2] = roundedPath(f.box(-0.075, 0.075, 0.075, 0.245), 0.07 * halfWidth);
    m.buttons[3] = roundedPath(f.box(-0.955, 0.462, -0.80, 0.552), r);  // side front
    m.buttons[4] = roundedPath(f.box(-0.995, 0.575, -0.84, 0.668), r);  // side rear
    m.buttons[5] = roundedPath(f.box(-0.072, 0.332, 0.072, 0.378), r);  // top rear
    m.buttons[6] = roundedPath(f.box(-0.072, 0.272, 0.072, 0.318), r);  // top front
    m.buttons[7] =
        roundedPath(f.box(-0.83, 0.10, -0.70, 0.235), r);  // fire, beside the left button

    m.highlightRects = {
        f.pixelBox(-kButtonOuter, -0.01, -kGrooveHalf, 0.455),
        f.pixelBox(kGrooveHalf, -0.01, kButtonOuter, 0.455),
        f.pixelBox(-0.11, 0.06, 0.11, 0.262),
        f.pixelBox(-1.0, 0.455, -0.74, 0.5625),
        f.pixelBox(-1.04, 0.5625, -0.78, 0.685),
        f.pixelBox(-0.11, 0.325, 0.11, 0.39),
        f.pixelBox(-0.11, 0.262, 0.11, 0.325),
        f.pixelBox(-0.9, 0.06, -kButtonOuter, 0.26),
    };
    // On the right of the wheel and the top pair, clear of their marks.
    m.anchors = {f.at(-0.40, 0.2),  f.at(0.40, 0.2),    f.at(0.095, 0.16),  f.at(-0.88, 0.507),
                 f.at(-0.92, 0.62), f.at(0.095, 0.355), f.at(0.095, 0.295), f.at(-0.765, 0.1675)};
    m.palmLogoCentre = f.at(0.0, 0.79);
    m.palmLogoRect = f.pixelBox(-0.34, 0.72, 0.34, 0.86);
    return m;
}

QPainterPath brandMark(const QRectF& box) {
    // Two blades rising to a point, with a diamond between them.
    const auto at = [&](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    QPainterPath mark;
    QPolygonF left;
    left << at(0.0, 0.05) << at(0.38, 0.05) << at(0.50, 0.62) << at(0.44, 0.95) << at(0.30, 0.95)
         << at(0.16, 0.40);
    QPolygonF right;
    for (const QPointF& p : left) {
        right << QPointF(box.left() + box.right() - p.x(), p.y());
    }
    mark.addPolygon(left);
    mark.closeSubpath();
    mark.addPolygon(right);
    mark.closeSubpath();
    return mark;
}

void paintMouse(QPainter& p, const MouseGeometry& m, MouseLight light) {
    const bool lit = light.kind == MouseLight::Kind::Lit;
    const bool dark = light.kind == MouseLight::Kind::Dark;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = m.body.boundingRect();

    if (lit) {
        // Underglow: the light spills on the desk around the mouse.
        paintBlurredGlow(p, m.body, withAlpha(light.colour, 150), m.scale * 0.7, 1.6);
        paintBlurredGlow(p, m.body, withAlpha(light.colour, 255), m.scale * 0.22, 1.8);
    } else {
        paintBlurredGlow(p, m.body.translated(0, m.scale * 0.06), QColor(0, 0, 0, 200),
                         m.scale * 0.12);
    }

    // The shell, lit from the upper right.
    p.fillPath(m.body, vertical(bounds, QColor(46, 50, 60), QColor(24, 26, 32)));
    QRadialGradient sheen(bounds.topLeft() + QPointF(bounds.width() * 0.7, bounds.height() * 0.55),
                          bounds.height() * 0.55);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 22));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(m.body, sheen);

    // The two main buttons, a shade lighter, with seams around them.
    const QPen seam(QColor(7, 8, 10), std::max(1.3, m.scale * 0.02));
    for (int b : {0, 1}) {
        const QRectF box = m.buttons[b].boundingRect();
        p.fillPath(m.buttons[b], vertical(box, QColor(64, 70, 82), QColor(40, 44, 53)));
        p.strokePath(m.buttons[b], seam);
    }
    p.fillPath(m.groove, QColor(11, 12, 15));

    // The wheel: rubber ridges with a lit stripe.
    const QPainterPath& wheel = m.buttons[2];
    const QRectF wb = wheel.boundingRect();
    QLinearGradient rubber(wb.topLeft(), wb.bottomLeft());
    rubber.setColorAt(0.0, QColor(24, 26, 31));
    rubber.setColorAt(0.5, QColor(52, 56, 66));
    rubber.setColorAt(1.0, QColor(24, 26, 31));
    p.fillPath(wheel, rubber);
    p.save();
    p.setClipPath(wheel);
    for (double y = wb.top() + 2; y < wb.bottom(); y += std::max(3.0, m.scale * 0.045)) {
        p.setPen(QPen(QColor(16, 17, 21), 1));
        p.drawLine(QPointF(wb.left(), y), QPointF(wb.right(), y));
    }
    const QColor stripe = lit ? light.colour : dark ? QColor(40, 43, 50) : kAccent;
    p.fillRect(QRectF(wb.center().x() - 1, wb.top(), 2, wb.height()), withAlpha(stripe, 220));
    p.restore();

    // Small buttons: the two behind the wheel, the side pair and the fire key.
    for (int b : {3, 4, 5, 6, 7}) {
        const QRectF box = m.buttons[b].boundingRect();
        p.fillPath(m.buttons[b], horizontal(box, QColor(70, 76, 90), QColor(40, 44, 53)));
        p.strokePath(m.buttons[b], QPen(QColor(7, 8, 10), 1.0));
    }
    // The fire key carries a red ring; the top pair a plus and a minus.
    p.strokePath(m.buttons[7], QPen(withAlpha(kAccent, 190), 1.2));
    const auto drawSign = [&](int button, bool plus) {
        const QRectF box = m.buttons[button].boundingRect();
        const QPointF c = box.center();
        const double s = std::min(box.width(), box.height()) * 0.28;
        p.setPen(QPen(QColor(160, 166, 180), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c - QPointF(s, 0), c + QPointF(s, 0));
        if (plus) {
            p.drawLine(c - QPointF(0, s), c + QPointF(0, s));
        }
    };
    drawSign(6, true);
    drawSign(5, false);

    // The rim catches the light on the right.
    p.strokePath(m.body, QPen(QBrush(horizontal(bounds, QColor(58, 64, 76), QColor(110, 118, 136))),
                              std::max(1.0, m.scale * 0.018)));

    // The palm logo, lit in the LED colour when the LED shines.
    const QPainterPath logo = palmLogo(m);
    if (lit) {
        paintBlurredGlow(p, logo, withAlpha(light.colour, 255), m.scale * 0.1);
        p.fillPath(logo, light.colour.lighter(150));
    } else {
        p.fillPath(logo, dark ? QColor(52, 56, 66) : QColor(66, 72, 84));
    }
    p.restore();
}

void paintMouseButtonLook(QPainter& p, const MouseGeometry& m, int button, Look look) {
    if (look == Look::Normal) {
        return;
    }
    const QPainterPath& path = m.buttons[button];
    const QRectF box = path.boundingRect();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(m.highlightRects[button]);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    if (look == Look::Over) {
        fill.setColorAt(0.0, withAlpha(kAccentBright, 170));
        fill.setColorAt(1.0, withAlpha(kAccent, 70));
    } else {
        fill.setColorAt(0.0, withAlpha(kAccentDeep, 235));
        fill.setColorAt(1.0, withAlpha(kAccentDarker, 235));
    }
    p.fillPath(path, fill);
    p.strokePath(path, QPen(look == Look::Over ? kAccentBright : kAccent, 1.4));
    p.restore();
}

void paintPalmLogoLook(QPainter& p, const MouseGeometry& m, Look look) {
    if (look == Look::Normal) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(m.palmLogoRect);
    const QPainterPath logo = palmLogo(m);
    paintBlurredGlow(p, logo, withAlpha(kAccent, look == Look::Over ? 200 : 255), m.scale * 0.08);
    p.fillPath(logo, look == Look::Over ? kAccentBright : kAccent);
    p.restore();
}

}  // namespace tarvik::skin_builder
