#include "app/qt/qt_canvas.h"

#include "ui/skin/device_scale.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdint>

namespace tarvik {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont textFont(const QString& family, int pixelSize, QFont::StyleHint hint) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(hint);
    font.setWeight(QFont::Normal);
    return font;
}

// The device pixels of `rect` inside 0, 0, width, height. 64-bit sums:
// QRect's own (x + width - 1) would wrap for a rectangle near the int32
// limits.
QRect clipped(const CanvasRect& logical, double scale, int width, int height) {
    const DeviceRect rect = deviceRect(logical.x, logical.y, logical.width, logical.height, scale);
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, height);
    if (left >= right || top >= bottom) {
        return {};
    }
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                 QPoint(static_cast<int>(right - 1), static_cast<int>(bottom - 1)));
}

}  // namespace

QString firstInstalledFamily(const QStringList& preferred, const QStringList& installed) {
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return preferred.isEmpty() ? QString() : preferred.back();
}

const TextFontFamilies& systemTextFontFamilies() {
    static const TextFontFamilies families = [] {
        const QStringList installed = QFontDatabase::families();
        return TextFontFamilies{
            firstInstalledFamily({"Consolas", "DejaVu Sans Mono"}, installed),
            firstInstalledFamily({"SimSun", "WenQuanYi Zen Hei"}, installed),
        };
    }();
    return families;
}

QFont textFontOf(TextFont which, const TextFontFamilies& families, double scale) {
    if (which == TextFont::Chinese) {
        return textFont(families.chinese, deviceCoordinate(12, scale), QFont::SansSerif);
    }
    return englishTextFont(families.english, scale);
}

QFont englishTextFont(const QString& family, double scale) {
    // Asked once per family and scale: the metrics cost more than a paint may
    // spend.
    static QString madeFor;
    static double madeAt = 0;
    static QFont made;
    if (madeFor == family && madeAt == scale && !family.isEmpty()) {
        return made;
    }
    const int cellHeight = deviceCoordinate(kEnglishFontCellHeight, scale);
    const qreal characterWidth = kEnglishFontCharacterWidth * scale;
    // A pixel size is the em, while the cell counts the whole line: the
    // largest em whose line fits the cell, then stretched (or narrowed) to
    // the cell's character width. At Qt's own em of 15 DejaVu Sans Mono's
    // line is 18 pixels and its characters 9 wide, and centred texts such as
    // the warning's run out of their entries.
    QFont english = textFont(family, cellHeight, QFont::Monospace);
    english.setFixedPitch(true);
    for (int size = cellHeight; size > 1; --size) {
        english.setPixelSize(size);
        if (QFontMetrics(english).height() <= cellHeight) {
            break;
        }
    }
    const qreal advance = QFontMetricsF(english).horizontalAdvance(QLatin1Char('x'));
    if (advance > 0) {
        english.setStretch(qRound(100.0 * characterWidth / advance));
        // The stretch goes by whole percents: the spacing makes up the rest,
        // so a text of n characters is 7n pixels wide as on Windows.
        const qreal stretched = QFontMetricsF(english).horizontalAdvance(QLatin1Char('x'));
        english.setLetterSpacing(QFont::AbsoluteSpacing, characterWidth - stretched);
    }
    madeFor = family;
    madeAt = scale;
    made = english;
    return english;
}

QtCanvas::QtCanvas(QImage& target, double scale, const TextFontFamilies& families)
    : target_(target),
      scale_(usableDeviceScale(scale)),
      painter_(&target),
      english_(textFontOf(TextFont::English, families, scale_)),
      chinese_(textFontOf(TextFont::Chinese, families, scale_)) {
    painter_.setFont(english_);
}

void QtCanvas::copyBlock(const DecodedImage& image, const CanvasRect& rect) {
    if (image.empty() ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return;
    }
    const QRect block = clipped(rect, scale_, std::min(image.width, target_.width()),
                                std::min(image.height, target_.height()));
    if (block.isEmpty()) {
        return;
    }
    // The decoded pixels are read where they are: no copy per block.
    const QImage source(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                        image.height, static_cast<qsizetype>(image.width) * 4,
                        QImage::Format_RGB32);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(block.topLeft(), source, block);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                               const CanvasRect& rect) {
    if (image.empty() ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return;
    }
    const QRect inside = clipped(rect, scale_, target_.width(), target_.height());
    if (inside.isEmpty()) {
        return;
    }
    // The part of the placed image inside it; 64-bit, far places must not wrap.
    const std::int64_t left = deviceCoordinate(x, scale_);
    const std::int64_t top = deviceCoordinate(y, scale_);
    const std::int64_t fromX = std::max<std::int64_t>(inside.left(), left);
    const std::int64_t fromY = std::max<std::int64_t>(inside.top(), top);
    const std::int64_t toX = std::min<std::int64_t>(inside.right() + 1, left + image.width);
    const std::int64_t toY = std::min<std::int64_t>(inside.bottom() + 1, top + image.height);
    if (fromX >= toX || fromY >= toY) {
        return;
    }
    const QImage source(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                        image.height, static_cast<qsizetype>(image.width) * 4,
                        QImage::Format_RGB32);
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(static_cast<int>(fromX), static_cast<int>(fromY)), source,
                       QRect(static_cast<int>(fromX - left), static_cast<int>(fromY - top),
                             static_cast<int>(toX - fromX), static_cast<int>(toY - fromY)));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::setFont(TextFont font) {
    painter_.setFont(this->font(font));
}

TextSize QtCanvas::measureText(std::string_view utf8) {
    const QFontMetrics metrics(painter_.font());
    return {logicalLength(metrics.horizontalAdvance(fromUtf8(utf8)), scale_),
            logicalLength(metrics.height(), scale_)};
}

void QtCanvas::drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                        const CanvasRect& clip) {
    const QRect clipRect = clipped(clip, scale_, target_.width(), target_.height());
    if (clipRect.isEmpty() || utf8.empty()) {
        return;
    }
    // A text that cannot reach the clip is left out: Qt's text layout would
    // overflow on positions far off the canvas. The margin of a line's height
    // keeps glyphs that overhang their box.
    const QString text = fromUtf8(utf8);
    const QFontMetrics metrics(painter_.font());
    const std::int64_t margin = metrics.height();
    x = deviceCoordinate(x, scale_);
    y = deviceCoordinate(y, scale_);
    if (std::int64_t{x} + metrics.horizontalAdvance(text) + margin < clipRect.left() ||
        std::int64_t{y} + 2 * margin < clipRect.top() || x - margin > clipRect.right() ||
        y - margin > clipRect.bottom()) {
        return;
    }
    painter_.save();
    painter_.setClipRect(clipRect);
    painter_.setPen(QColor(colour.red, colour.green, colour.blue));
    painter_.drawText(QPoint(x, y + metrics.ascent()), text);
    painter_.restore();
}

}  // namespace tarvik
