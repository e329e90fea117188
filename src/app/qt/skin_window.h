// The frameless window that shows the skinned main window: each paint is
// composed into one image and drawn once; pointer events go to the window's
// behaviour; the outline comes from the skin's mask.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>

#include "ui/canvas.h"
#include "ui/skin/span_region.h"
#include "ui/window_content.h"

namespace tarvik {

class SkinWindow final : public QWidget {
  public:
    // Wayland cuts no window outline with a mask (it only limits input), so
    // there the mask is also painted as the window's alpha.
    explicit SkinWindow(bool maskAsAlpha = isWaylandSession());
    static bool isWaylandSession();

    void setContent(WindowContent* content) {
        content_ = content;
        composedId_ = 0;
    }
    // The window's size (the mask's) and outline; an empty shape leaves the
    // whole rectangle.
    void setShape(QSize size, const SpanRegion& shape);
    const QRegion& shapeRegion() const { return shape_; }
    bool maskAsAlpha() const { return maskAsAlpha_; }

    // Runs instead of closing when the window is asked to close (the close
    // sequence); the window closes when it returns true. Without one, the
    // content is told (closeRequested) and decides.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

    // Called while a press is handled: the system moves the window with the
    // pointer from here on. Where the system cannot, the window follows the
    // pointer itself until the button is released.
    void startDrag();

    // Runs after each paint has reached the window.
    void setPaintedHandler(std::function<void()> handler) { paintedHandler_ = std::move(handler); }

    // Device pixels per logical pixel, as the window is painted.
    double deviceScale() const;
    // The last composed image, at the window's device pixels (for tests and
    // the tray's picture).
    const QImage& composedImage() const { return composed_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Drag { None, Requested, System, Manual };

    WindowContent* content_ = nullptr;
    bool maskAsAlpha_;
    QRegion shape_;
    QImage composed_;
    // While composed_ holds the content's last paint, its number (see
    // Canvas::heldPaint); else 0.
    std::uint64_t composedId_ = 0;
    std::function<bool()> closeHandler_;
    std::function<void()> paintedHandler_;
    Drag drag_ = Drag::None;
    QPoint dragOffset_;
};

}  // namespace tarvik
