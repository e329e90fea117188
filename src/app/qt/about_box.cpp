#include "app/qt/about_box.h"

#include <QMessageBox>

#include "app/qt/tray_icon.h"
#include "core/user_texts.h"

namespace tarvik {

void showAboutBox(QWidget* parent, UiLanguage language) {
    QMessageBox box(QMessageBox::NoIcon,
                    QString::fromStdString(userText(UserText::AboutTitle, language)),
                    QString::fromStdString(userText(UserText::AboutText, language)),
                    QMessageBox::Ok, parent && parent->isVisible() ? parent : nullptr);
    // At the box's device pixel ratio, from the icon's size that fits it.
    box.setIconPixmap(programIcon().pixmap(QSize(32, 32), box.devicePixelRatioF()));
    box.exec();
}

}  // namespace tarvik
