#include "app/qt/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include "ui/macro_editor/menu_look.h"

namespace tarvik {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kConnectionName = "tarvik-notices";
constexpr int kScreenMargin = 24;
constexpr int kCallTimeoutMs = 1000;

QString rgb(const MenuColour& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

// The session bus the desktop gives the program: its address, else the
// user bus in the runtime folder. Never the autolaunch of a bus of its own,
// which would outlive the program.
QString sessionBusAddress() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        return QString::fromLocal8Bit(address);
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFile::exists(QString::fromLocal8Bit(runtime) + "/bus")) {
        return QStringLiteral("unix:path=") + QString::fromLocal8Bit(runtime) + "/bus";
    }
    return {};
}

}  // namespace

NoticeWindow::NoticeWindow() {
    // A tool tip window is not managed: it is not given the focus, has no
    // frame or taskbar entry, and stays above the others.
    label_.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus);
    label_.setAttribute(Qt::WA_ShowWithoutActivating);
    label_.setAttribute(Qt::WA_TransparentForMouseEvents);
    label_.setFocusPolicy(Qt::NoFocus);
    label_.setAlignment(Qt::AlignCenter);
    QFont font = label_.font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label_.setFont(font);
    label_.setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 2px solid %3; "
                       "padding: 10px 18px; }")
            .arg(rgb(kMenuLook.text), rgb(kMenuLook.background), rgb(kMenuLook.separatorTopLeft)));
    hideTimer_.setSingleShot(true);
    QObject::connect(&hideTimer_, &QTimer::timeout, [this] { label_.hide(); });
}

void NoticeWindow::show(const QString& text) {
    label_.setText(text);
    label_.setWindowTitle(text);
    label_.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        label_.move(area.right() - label_.width() - kScreenMargin,
                    area.bottom() - label_.height() - kScreenMargin);
    }
    label_.show();
    label_.raise();
    hideTimer_.start(kNoticeDuration);
}

DesktopNotifier::DesktopNotifier(QString appName) : appName_(std::move(appName)) {}

DesktopNotifier::~DesktopNotifier() {
    if (bus_) {
        bus_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

void DesktopNotifier::show(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(text)] { present(text); }, Qt::QueuedConnection);
}

void DesktopNotifier::present(const QString& text) {
    if (!bus_) {
        const QString address = sessionBusAddress();
        if (!address.isEmpty()) {
            connectionName_ = QString::fromLatin1(kConnectionName);
            bus_ = QDBusConnection::connectToBus(address, connectionName_);
        }
    }
    if (!bus_ || !bus_->isConnected()) {
        showOwnWindow(text);
        return;
    }
    if (calling_) {
        waiting_ = text;
        return;
    }
    notify(text);
}

void DesktopNotifier::notify(const QString& text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("transient"), true},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar{0})}};
    call << appName_ << lastId_ << QString() << text << QString() << QStringList() << hints
         << static_cast<int>(kNoticeDuration.count());
    calling_ = true;
    // A service that does not answer soon is taken as none: the notice would
    // come too late to mean anything.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, text](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                calling_ = false;
                const QDBusPendingReply<unsigned int> reply = *finished;
                if (reply.isError()) {
                    // No service (or one that refuses): the program's own window.
                    lastId_ = 0;
                    showOwnWindow(waiting_.value_or(text));
                    waiting_.reset();
                    return;
                }
                lastId_ = reply.value();
                if (waiting_) {
                    const QString next = *waiting_;
                    waiting_.reset();
                    notify(next);
                }
            });
}

void DesktopNotifier::showOwnWindow(const QString& text) {
    if (!window_) {
        window_ = std::make_unique<NoticeWindow>();
    }
    window_->show(text);
}

}  // namespace tarvik
