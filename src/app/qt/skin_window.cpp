#include "app/qt/skin_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "app/qt/qt_canvas.h"
#include "app/qt/qt_region.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

bool SkinWindow::isWaylandSession() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

SkinWindow::SkinWindow(bool maskAsAlpha) : maskAsAlpha_(maskAsAlpha) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMouseTracking(true);
    if (maskAsAlpha_) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Every paint covers the whole window: nothing to erase first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

void SkinWindow::setShape(QSize size, const SpanRegion& shape) {
    setFixedSize(size);
    shape_ = shape.empty() ? QRegion(QRect(QPoint(0, 0), size)) : qRegionFromSpans(shape);
    setMask(shape_);
    update();
}

double SkinWindow::deviceScale() const {
    return usableDeviceScale(devicePixelRatioF());
}

void SkinWindow::paintEvent(QPaintEvent*) {
    // Composed at the window's device pixels, so that Qt has nothing to
    // enlarge: text and images stay sharp at every display scale.
    const double scale = deviceScale();
    const QSize device(deviceCoordinate(width(), scale), deviceCoordinate(height(), scale));
    if (composed_.size() != device) {
        composed_ = QImage(device, QImage::Format_RGB32);
        composedId_ = 0;
    }
    // A content that paints over its last paint is given the image as that
    // paint left it: it redraws only what changed.
    if (!content_ || !content_->paintsOverItsLastPaint()) {
        composedId_ = 0;
    }
    if (composedId_ == 0) {
        composed_.fill(Qt::black);
    }
    if (content_) {
        QtCanvas canvas(composed_, scale);
        canvas.setHeldPaint(composedId_);
        content_->paint(canvas);
        if (composedId_ == 0 && content_->paintsOverItsLastPaint()) {
            composedId_ = newCanvasTargetId();
        }
    }
    QPainter painter(this);
    if (maskAsAlpha_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setClipRegion(shape_);
    }
    // One composed pixel to one device pixel.
    painter.scale(1.0 / scale, 1.0 / scale);
    painter.drawImage(0, 0, composed_);
    painter.end();
    if (paintedHandler_) {
        paintedHandler_();
    }
}

void SkinWindow::startDrag() {
    if (drag_ == Drag::None) {
        drag_ = Drag::Requested;
    }
}

void SkinWindow::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::Manual) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    if (content_) {
        const QPoint at = event->position().toPoint();
        content_->pointerMoved(at.x(), at.y());
    }
}

void SkinWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !content_) {
        return;
    }
    const QPoint at = event->position().toPoint();
    drag_ = Drag::None;
    content_->buttonPressed(at.x(), at.y());
    // The press may have closed a popup's window: its content is gone then.
    if (drag_ != Drag::Requested || !content_) {
        return;
    }
    QWindow* native = windowHandle();
    if (native && native->startSystemMove()) {
        // The window manager has the pointer now; the release never comes.
        drag_ = Drag::None;
        content_->pointerReleaseLost();
        return;
    }
    drag_ = Drag::Manual;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && content_ && drag_ == Drag::None) {
        const QPoint at = event->position().toPoint();
        content_->secondaryButtonReleased(at.x(), at.y());
        return;
    }
    if (event->button() != Qt::LeftButton || !content_) {
        return;
    }
    if (drag_ == Drag::Manual) {
        // As with the system's move: the press ended in a drag, not a click.
        drag_ = Drag::None;
        content_->pointerReleaseLost();
        return;
    }
    const QPoint at = event->position().toPoint();
    content_->buttonReleased(at.x(), at.y());
}

void SkinWindow::keyPressEvent(QKeyEvent* event) {
    if (!content_) {
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            content_->keyPressed(DialogKey::Enter);
            break;
        case Qt::Key_Escape:
            content_->keyPressed(DialogKey::Escape);
            break;
        default:
            QWidget::keyPressEvent(event);
            break;
    }
}

void SkinWindow::closeEvent(QCloseEvent* event) {
    if (closeHandler_) {
        if (closeHandler_()) {
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    // A popup: its behaviour closes it, or keeps it.
    event->ignore();
    if (content_) {
        content_->closeRequested();
    }
}

}  // namespace tarvik
