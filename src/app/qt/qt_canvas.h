// The window's painting surface on Qt: QPainter on a QImage of the window's
// device size (its logical size times the scale). Skin images, already at
// that scale, are drawn straight from their decoded pixels, which have the
// layout of QImage::Format_RGB32, without a copy; text is drawn in fonts
// made for the scale, so it is as sharp as the display allows.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "ui/canvas.h"

namespace tarvik {

// The first of `preferred` that is among `installed`, else the last of
// `preferred` (the font the program ships a dependency on), so that the
// choice never depends on the order of the font list.
QString firstInstalledFamily(const QStringList& preferred, const QStringList& installed);

struct TextFontFamilies {
    QString english;  // "Consolas" where present, else "DejaVu Sans Mono"
    QString chinese;  // "SimSun" where present, else "WenQuanYi Zen Hei"
};

// Chosen once from the fonts of the system (needs a QGuiApplication).
const TextFontFamilies& systemTextFontFamilies();

// The text font of an interface language, as the window's texts and its
// controls show them; at a scale, in device pixels.
QFont textFontOf(TextFont which, const TextFontFamilies& families = systemTextFontFamilies(),
                 double scale = 1.0);
// The English font of `family` in the cell every front end draws it in
// (kEnglishFontCellHeight, kEnglishFontCharacterWidth), times the scale.
QFont englishTextFont(const QString& family, double scale = 1.0);

class QtCanvas final : public Canvas {
  public:
    // Paints on `target` until destroyed; `target` has the device pixels of
    // the logical canvas at `scale`.
    explicit QtCanvas(QImage& target, double scale = 1.0,
                      const TextFontFamilies& families = systemTextFontFamilies());
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    double scale() const override { return scale_; }
    std::uint64_t heldPaint() const override { return heldPaint_; }
    // The target's number while it holds the last paint made on it.
    void setHeldPaint(std::uint64_t id) { heldPaint_ = id; }
    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override;
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override;
    void setFont(TextFont font) override;
    TextSize measureText(std::string_view utf8) override;
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override;

    const QFont& font(TextFont which) const {
        return which == TextFont::English ? english_ : chinese_;
    }

  private:
    QImage& target_;
    double scale_;
    std::uint64_t heldPaint_ = 0;
    QPainter painter_;
    QFont english_;
    QFont chinese_;
};

}  // namespace tarvik
