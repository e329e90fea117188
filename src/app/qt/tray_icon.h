// The window's icon in the notification area, shown only while the window is
// hidden to it (or the program waits for the mouse), with its menu: show the
// window, exit the driver, About, whether the mouse's changes show a notice,
// the configurations bound to programs, and whether to start with the
// desktop.
#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "core/ui_language.h"

namespace tarvik {

// What hiding to the tray needs of the icon: shown, and really visible,
// before the window may go.
class TrayPresence {
  public:
    virtual ~TrayPresence() = default;
    // Shows the icon; true only when a tray host holds it.
    virtual bool showIcon() = 0;
    virtual void hideIcon() = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The menu's words in the interface language (start-up, language switch).
    virtual void setLanguage(UiLanguage) {}
};

class TrayIcon final : public TrayPresence {
  public:
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> exitDriver;
        std::function<void()> about;
        // Whether the program starts at login, asked each time the menu opens,
        // and the user's choice.
        std::function<bool()> startsWithDesktop;
        std::function<void(bool)> startWithDesktop;
        // Whether a button's change of DPI, LED or configuration shows a
        // notice, and the user's choice.
        std::function<bool()> noticesShown;
        std::function<void(bool)> showNotices;
        // The dialog of the configurations bound to programs.
        std::function<void()> applications;
    };

    TrayIcon();
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // What the menu's commands and a double click on the icon do.
    void setActions(Actions actions) { actions_ = std::move(actions); }

    bool showIcon() override;
    void hideIcon() override;
    void setToolTip(const QString& text) override;
    void setLanguage(UiLanguage language) override;

    QMenu& menu() { return menu_; }

  private:
    Actions actions_;
    QMenu menu_;
    QAction* showAction_;
    QAction* exitAction_;
    QAction* aboutAction_;
    QAction* noticesAction_;
    QAction* applicationsAction_;
    // Last: the entry the desktop's users look for at the menu's end.
    QAction* startAction_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

// The icon of the window and the tray: drawn, so that it needs no file.
QIcon programIcon();

}  // namespace tarvik
