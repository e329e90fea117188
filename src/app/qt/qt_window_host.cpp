#include "app/qt/qt_window_host.h"

#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "app/qt/menu_style.h"
#include "core/user_texts.h"

namespace tarvik {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path pathOf(const QString& file) {
    const QByteArray utf8 = file.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                               static_cast<std::size_t>(utf8.size())));
}

QString qPathOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()),
                             static_cast<qsizetype>(utf8.size()));
}

// A popup's window; it goes with the handle, and its content is not called
// from then on, even from an event of its own still being handled.
class QtPopupWindow final : public PopupWindow {
  public:
    explicit QtPopupWindow(SkinWindow* window) : window_(window) {}
    SkinWindow* window() const { return window_; }
    ~QtPopupWindow() override {
        if (window_) {
            window_->setContent(nullptr);
            window_->hide();
            window_->deleteLater();
        }
    }
    void repaint() override {
        if (window_) {
            window_->update();
        }
    }

  private:
    QPointer<SkinWindow> window_;
};

}  // namespace

QString fileDialogFilter(const FileDialogRequest& request) {
    const QString name = fromUtf8(request.filterName);
    const QString pattern = fromUtf8(request.pattern);
    if (pattern.isEmpty() || name.contains(QLatin1Char('(') + pattern + QLatin1Char(')'))) {
        return name;
    }
    return name + QLatin1String(" (") + pattern + QLatin1Char(')');
}

QtWindowHost::QtWindowHost(SkinWindow& window, TrayPresence& tray, QString caption)
    : window_(window), tray_(tray), caption_(std::move(caption)) {}

QtWindowHost::~QtWindowHost() {
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
}

void QtWindowHost::repaint() {
    window_.update();
}

void QtWindowHost::startDrag() {
    window_.startDrag();
}

void QtWindowHost::minimise() {
    window_.showMinimized();
}

bool QtWindowHost::hideToTray() {
    // Without an icon to bring it back the window would be lost until the
    // program is started again: it stays where it is.
    if (!tray_.showIcon()) {
        return false;
    }
    window_.hide();
    return true;
}

void QtWindowHost::showWindow() {
    QWindow* native = window_.windowHandle();
    if (window_.isMinimized()) {
        window_.showNormal();
    } else if (window_.isVisible() && native) {
        // The window may have been unmapped behind Qt's back (by another
        // client, or a window manager that does not report it as minimised),
        // and Qt may not have seen that yet when the request comes: it still
        // counts the window as shown, and show() alone would do nothing. So a
        // shown window is mapped again whatever Qt believes.
        window_.hide();
        window_.show();
    } else {
        window_.show();
    }
    window_.raise();
    window_.activateWindow();
    tray_.hideIcon();
}

void QtWindowHost::showMessage(std::string_view text) {
    if (messagesEnded_) {
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption_, fromUtf8(text), QMessageBox::Ok,
                    window_.isVisible() ? &window_ : nullptr);
    box.exec();
}

bool QtWindowHost::askYesNo(std::string_view text) {
    if (messagesEnded_) {
        return false;
    }
    QMessageBox box(QMessageBox::NoIcon, caption_, fromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No, window_.isVisible() ? &window_ : nullptr);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtWindowHost::closeWindow() {
    window_.close();
}

void QtWindowHost::setTitle(std::string_view title) {
    window_.setWindowTitle(fromUtf8(title));
    tray_.setToolTip(fromUtf8(title));
}

std::pair<std::int32_t, std::int32_t> QtWindowHost::windowOrigin() const {
    const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
}

CanvasRect QtWindowHost::screenArea() const {
    // A Wayland client does not know where its windows are on the screen;
    // the compositor keeps its popups there.
    const QScreen* screen = window_.screen();
    if (!screen || SkinWindow::isWaylandSession()) {
        return {};
    }
    const QRect area = screen->availableGeometry();
    return {area.x(), area.y(), area.width(), area.height()};
}

std::unique_ptr<PopupWindow> QtWindowHost::openPopup(WindowContent& content,
                                                     const PopupRequest& request) {
    auto* popup = new SkinWindow(window_.maskAsAlpha());
    if (SkinWindow::isWaylandSession()) {
        // A Wayland client cannot place a top-level window of its own, but it
        // places a popup (xdg_popup) relative to the window it opens from:
        // the first level from the main window, the second from the first.
        // Qt makes a tooltip-type window with a parent such a popup, without
        // a grab: the function popups never take the keyboard and leave the
        // pointer free to move between them and the main window. The warning
        // is a grabbing popup, which has the keyboard (Enter, Escape) and,
        // like a modal dialog, keeps input from the main window; dismissed
        // (a click elsewhere), it is cancelled.
        const auto* from = dynamic_cast<const QtPopupWindow*>(request.openedFrom);
        QWidget* parent = from && from->window() ? from->window() : &window_;
        popup->setParent(parent,
                         (request.modal ? Qt::Popup : Qt::ToolTip) | Qt::FramelessWindowHint);
    } else {
        // A child top-level of the main window: it stays above it and goes
        // with it. A function popup never takes the keyboard from the main
        // window; the modal warning does, for Enter and Escape.
        popup->setParent(&window_, request.modal ? Qt::Dialog | Qt::FramelessWindowHint
                                                 : Qt::Tool | Qt::FramelessWindowHint |
                                                       Qt::WindowDoesNotAcceptFocus);
        if (request.modal) {
            popup->setWindowModality(Qt::ApplicationModal);
        }
    }
    popup->setAttribute(Qt::WA_ShowWithoutActivating, !request.modal);
    popup->setWindowTitle(fromUtf8(request.title));
    popup->setContent(&content);
    popup->setShape(QSize(request.place.width, request.place.height), request.shape);
    popup->move(request.place.x, request.place.y);
    popup->show();
    if (request.modal) {
        popup->raise();
        popup->activateWindow();
        popup->setFocus(Qt::ActiveWindowFocusReason);
    }
    return std::make_unique<QtPopupWindow>(popup);
}

void QtWindowHost::showWindowMenu() {
    if (windowMenu_) {
        windowMenu_->close();
    }
    auto* menu = new QMenu(&window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("windowMenu"));
    // Worded as the Windows program's system menu item, in both languages alike.
    QAction* about =
        menu->addAction(fromUtf8(userText(UserText::SystemMenuAbout, UiLanguage::English)));
    // Run once the menu has gone: the About box is modal.
    QObject::connect(about, &QAction::triggered, &window_, [this] {
        QMetaObject::invokeMethod(
            &window_,
            [this] {
                if (about_) {
                    about_();
                }
            },
            Qt::QueuedConnection);
    });
    applyMenuLook(*menu);
    windowMenu_ = menu;
    menu->popup(QCursor::pos());
}

void QtWindowHost::languageChanged(UiLanguage language) {
    tray_.setLanguage(language);
}

std::optional<std::filesystem::path> QtWindowHost::chooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(&window_, QString(), qPathOf(request.folder), fileDialogFilter(request));
    if (request.mode == FileDialogRequest::Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        dialog.setDefaultSuffix(fromUtf8(request.defaultExtension));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return pathOf(dialog.selectedFiles().front());
}

WindowHost::TimerId QtWindowHost::startTimer(std::chrono::milliseconds delay,
                                             std::function<void()> callback) {
    const TimerId id = ++lastTimer_;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, callback = std::move(callback)] {
        const auto found = timers_.find(id);
        if (found == timers_.end()) {
            return;
        }
        // The timer goes before the callback runs, which may start others;
        // it is deleted once its signal has returned.
        found->second.release()->deleteLater();
        timers_.erase(found);
        callback();
    });
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(
        delay.count(), 0, std::numeric_limits<int>::max());
    timer->start(static_cast<int>(milliseconds));
    timers_.emplace(id, std::move(timer));
    return id;
}

void QtWindowHost::cancelTimer(TimerId id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    found->second->stop();
    found->second.release()->deleteLater();
    timers_.erase(found);
}

}  // namespace tarvik
