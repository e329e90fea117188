#include "app/qt/window_input_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/key_table.h"
#include "recorder/key_filter.h"

namespace tarvik {

std::optional<std::uint8_t> virtualKeyOf(const QKeyEvent& event, KeyboardLayout* layout) {
    if (layout != nullptr && event.nativeScanCode() > 8) {
        if (const auto key =
                layout->virtualKeyOf(static_cast<std::uint16_t>(event.nativeScanCode() - 8))) {
            return key;
        }
    }
    if (event.nativeVirtualKey() != 0) {
        if (const auto key = virtualKeyOfKeysym(event.nativeVirtualKey())) {
            return key;
        }
    }
    if (event.nativeScanCode() > 8) {
        if (const auto key =
                virtualKeyOfEvdevCode(static_cast<std::uint16_t>(event.nativeScanCode() - 8))) {
            return key;
        }
    }
    switch (event.key()) {
        case Qt::Key_Escape:
            return static_cast<std::uint8_t>(kEscapeKey);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return static_cast<std::uint8_t>(kEnterKey);
        case Qt::Key_F10:
            return static_cast<std::uint8_t>(kF10Key);
        default:
            return std::nullopt;
    }
}

WindowInputFilter::WindowInputFilter(QWidget& window, Handlers handlers)
    : window_(window), handlers_(std::move(handlers)) {
    QApplication::instance()->installEventFilter(this);
}

WindowInputFilter::~WindowInputFilter() {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool WindowInputFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_) {
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && handlers_.rightButtonReleased) {
            handlers_.rightButtonReleased(mouse->globalPosition().toPoint());
        }
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool down = type == QEvent::KeyPress;
    const std::optional<std::uint8_t> code = virtualKeyOf(*key, handlers_.layout);
    if (handlers_.ownWindowRecording && handlers_.ownWindowRecording()) {
        // Every key goes to the recorder and to no control. A held key
        // repeats its down; the ups X sends between the repeats are not ups.
        if (code && handlers_.ownWindowKey && (down || !key->isAutoRepeat())) {
            handlers_.ownWindowKey(*code, down);
        }
        return true;
    }
    return code && windowSwallowsKey(down ? KeyMessage::KeyDown : KeyMessage::KeyUp, *code);
}

}  // namespace tarvik
