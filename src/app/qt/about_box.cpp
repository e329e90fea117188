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
    box.setIconPixmap(programIcon().pixmap(32, 32));
    box.exec();
}

}  // namespace tarvik
