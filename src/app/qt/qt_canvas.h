// The window's painting surface on Qt: QPainter on a QImage of the window's
// size. Skin images are drawn straight from their decoded pixels, which have
// the layout of QImage::Format_RGB32, without a copy.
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
// controls show them.
QFont textFontOf(TextFont which, const TextFontFamilies& families = systemTextFontFamilies());
// The English font of `family` in the cell every front end draws it in
// (kEnglishFontCellHeight, kEnglishFontCharacterWidth).
QFont englishTextFont(const QString& family);

class QtCanvas final : public Canvas {
  public:
    // Paints on `target` until destroyed.
    explicit QtCanvas(QImage& target, const TextFontFamilies& families = systemTextFontFamilies());
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override;
    void setFont(TextFont font) override;
    TextSize measureText(std::string_view utf8) override;
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override;

    const QFont& font(TextFont which) const {
        return which == TextFont::English ? english_ : chinese_;
    }

  private:
    QImage& target_;
    QPainter painter_;
    QFont english_;
    QFont chinese_;
};

}  // namespace tarvik
