#include "app/qt/qt_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>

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

QFont textFontOf(TextFont which, const TextFontFamilies& families) {
    if (which == TextFont::Chinese) {
        return textFont(families.chinese, 12, QFont::SansSerif);
    }
    QFont english = textFont(families.english, 15, QFont::Monospace);
    english.setFixedPitch(true);
    return english;
}

QtCanvas::QtCanvas(QImage& target, const TextFontFamilies& families)
    : target_(target),
      painter_(&target),
      english_(textFontOf(TextFont::English, families)),
      chinese_(textFontOf(TextFont::Chinese, families)) {
    painter_.setFont(english_);
}

void QtCanvas::copyBlock(const DecodedImage& image, const CanvasRect& rect) {
    if (image.empty() ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return;
    }
    const QRect block = QRect(rect.x, rect.y, rect.width, rect.height) &
                        QRect(0, 0, image.width, image.height) & target_.rect();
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

void QtCanvas::setFont(TextFont font) {
    painter_.setFont(this->font(font));
}

TextSize QtCanvas::measureText(std::string_view utf8) {
    const QFontMetrics metrics(painter_.font());
    return {metrics.horizontalAdvance(fromUtf8(utf8)), metrics.height()};
}

void QtCanvas::drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                        const CanvasRect& clip) {
    const QRect clipRect(clip.x, clip.y, clip.width, clip.height);
    if (clipRect.isEmpty() || utf8.empty()) {
        return;
    }
    painter_.save();
    painter_.setClipRect(clipRect);
    painter_.setPen(QColor(colour.red, colour.green, colour.blue));
    const QFontMetrics metrics(painter_.font());
    painter_.drawText(QPoint(x, y + metrics.ascent()), fromUtf8(utf8));
    painter_.restore();
}

}  // namespace tarvik
