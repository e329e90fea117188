#include "app/qt/tray_icon.h"

#include <QPainter>
#include <QPixmap>

#include "app/qt/menu_style.h"
#include "core/user_texts.h"

namespace tarvik {

namespace {

QString textOf(UserText text, UiLanguage language) {
    return QString::fromStdString(userText(text, language));
}

}  // namespace

// The outline of a mouse; the Windows programs' icon resource is the same
// drawing (src/app/win32/resources/make-icon.py): change both together.
// It is drawn afresh at each size the icon's users ask for at any display
// scale (the sizes of the Windows icon), on a 32-unit square, so no size is
// an enlarged copy of another.
QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        painter.setBrush(QColor(20, 20, 20));
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawRoundedRect(QRectF(7, 2, 18, 28), 9, 9);
        painter.drawLine(QPointF(16, 3), QPointF(16, 13));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

TrayIcon::TrayIcon()
    : showAction_(menu_.addAction(QString())),
      exitAction_(menu_.addAction(QString())),
      aboutAction_(menu_.addAction(QString())),
      noticesAction_(menu_.addAction(QString())),
      applicationsAction_(menu_.addAction(QString())),
      startAction_(menu_.addAction(QString())),
      icon_(std::make_unique<QSystemTrayIcon>(programIcon())) {
    QObject::connect(showAction_, &QAction::triggered, [this] {
        if (actions_.showWindow) {
            actions_.showWindow();
        }
    });
    QObject::connect(exitAction_, &QAction::triggered, [this] {
        if (actions_.exitDriver) {
            actions_.exitDriver();
        }
    });
    QObject::connect(aboutAction_, &QAction::triggered, [this] {
        if (actions_.about) {
            actions_.about();
        }
    });
    QObject::connect(applicationsAction_, &QAction::triggered, [this] {
        if (actions_.applications) {
            actions_.applications();
        }
    });
    startAction_->setCheckable(true);
    QObject::connect(startAction_, &QAction::triggered, [this](bool checked) {
        if (actions_.startWithDesktop) {
            actions_.startWithDesktop(checked);
        }
    });
    noticesAction_->setCheckable(true);
    QObject::connect(noticesAction_, &QAction::triggered, [this](bool checked) {
        if (actions_.showNotices) {
            actions_.showNotices(checked);
        }
    });
    // The entry may have changed behind the program's back (the desktop's
    // own start-up settings): it is read again whenever the menu opens.
    QObject::connect(&menu_, &QMenu::aboutToShow, [this] {
        startAction_->setChecked(actions_.startsWithDesktop && actions_.startsWithDesktop());
        noticesAction_->setChecked(actions_.noticesShown && actions_.noticesShown());
    });
    icon_->setContextMenu(&menu_);
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A double click brings the window back, as the
                         // menu's first command does.
                         if (reason == QSystemTrayIcon::DoubleClick && actions_.showWindow) {
                             actions_.showWindow();
                         }
                     });
    setLanguage(UiLanguage::English);
}

TrayIcon::~TrayIcon() {
    icon_->hide();
}

bool TrayIcon::showIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    icon_->show();
    if (!icon_->isVisible()) {
        icon_->hide();
        return false;
    }
    return true;
}

void TrayIcon::hideIcon() {
    icon_->hide();
}

void TrayIcon::setToolTip(const QString& text) {
    icon_->setToolTip(text);
}

void TrayIcon::setLanguage(UiLanguage language) {
    showAction_->setText(textOf(UserText::TrayShowWindow, language));
    exitAction_->setText(textOf(UserText::TrayExitDriver, language));
    aboutAction_->setText(textOf(UserText::TrayAbout, language));
    startAction_->setText(textOf(UserText::TrayStartWithDesktop, language));
    noticesAction_->setText(textOf(UserText::TrayShowNotices, language));
    applicationsAction_->setText(textOf(UserText::TrayApplications, language));
    applyMenuLook(menu_);
}

}  // namespace tarvik
