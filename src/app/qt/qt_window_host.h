// What the window's behaviour asks of the front end, carried out with Qt on
// the SkinWindow: repaints, the system's window move, minimise, the tray,
// message boxes, file dialogs and single-shot timers of the window's thread.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/qt/skin_window.h"
#include "app/qt/tray_icon.h"
#include "ui/window_host.h"

namespace tarvik {

class QtWindowHost final : public WindowHost {
  public:
    // `caption` is the message boxes' caption (the program's name).
    QtWindowHost(SkinWindow& window, TrayPresence& tray, QString caption);
    ~QtWindowHost() override;
    QtWindowHost(const QtWindowHost&) = delete;
    QtWindowHost& operator=(const QtWindowHost&) = delete;

    void repaint() override;
    void startDrag() override;
    void minimise() override;
    // A small menu at the pointer with the About entry: the frameless window
    // has no system menu to carry it.
    void showWindowMenu() override;
    bool hideToTray() override;
    void showWindow() override;
    void showMessage(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void closeWindow() override;
    void setTitle(std::string_view title) override;
    std::pair<std::int32_t, std::int32_t> windowOrigin() const override;
    CanvasRect screenArea() const override;
    std::unique_ptr<PopupWindow> openPopup(WindowContent& content,
                                           const PopupRequest& request) override;
    void languageChanged(UiLanguage language) override;
    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

    std::size_t pendingTimers() const { return timers_.size(); }
    // What the window menu's About entry does.
    void setAboutAction(std::function<void()> about) { about_ = std::move(about); }
    // The window menu while it is open (for tests), else nullptr.
    QMenu* windowMenu() const { return windowMenu_; }
    // The program is ending: no message box opens any more (a start-up step
    // that would show one returns at once), so that nothing outlives the end.
    void endMessages() { messagesEnded_ = true; }

  private:
    SkinWindow& window_;
    TrayPresence& tray_;
    QString caption_;
    TimerId lastTimer_ = 0;
    std::map<TimerId, std::unique_ptr<QTimer>> timers_;
    bool messagesEnded_ = false;
    std::function<void()> about_;
    QPointer<QMenu> windowMenu_;
};

// The file dialog's filter: the name as the program words it ("All
// Files(*.ini)"), with the pattern added when the name does not carry it.
QString fileDialogFilter(const FileDialogRequest& request);

}  // namespace tarvik
