// Notices on the Linux desktop: through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), each one replacing the
// last and marked transient so that it stays out of the history; where no
// service answers, in a small frameless window of the program's own that
// never takes the focus.
#pragma once

#include <QDBusConnection>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/notifier.h"

namespace tarvik {

// The notice window: the program's menu colours, at the bottom right of the
// screen, gone after kNoticeDuration; a new text replaces the one shown.
class NoticeWindow final {
  public:
    NoticeWindow();
    void show(const QString& text);
    const QLabel& label() const { return label_; }

  private:
    QLabel label_;
    QTimer hideTimer_;
};

class DesktopNotifier final : public QObject, public Notifier {
  public:
    // `appName` is the program's name as the notification service shows it.
    explicit DesktopNotifier(QString appName);
    ~DesktopNotifier() override;

    // From any thread: the notice is handed to the window's thread.
    void show(const std::string& text) override;

  private:
    void present(const QString& text);
    void notify(const QString& text);
    void showOwnWindow(const QString& text);

    QString appName_;
    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    // The service's id of the last notice, which the next one replaces.
    unsigned int lastId_ = 0;
    // A call waits for its id: the newest text meanwhile goes after it, so
    // that it replaces the notice instead of stacking beside it.
    bool calling_ = false;
    std::optional<QString> waiting_;
    std::unique_ptr<NoticeWindow> window_;
};

}  // namespace tarvik
