// The Qt program's menus in the look the Windows program draws its
// owner-drawn menus in: item height, colours, the selected item's gradient
// inside its frame.
#include "app/qt/menu_style.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include "app/qt/qt_window_host.h"
#include "app/qt/tray_icon.h"
#include "tests/app/qt/qt_test_application.h"
#include "ui/macro_editor/menu_look.h"

namespace tarvik {
namespace {

QRgb rgbOf(const MenuColour& colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

void processUntil(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Shows `menu` and checks its first item, plain and selected.
void expectTheLook(QMenu& menu) {
    menu.popup(QPoint(10, 10));
    processUntil([&] { return menu.isVisible(); });
    ASSERT_TRUE(menu.isVisible());
    QAction* first = menu.actions().value(0);
    ASSERT_NE(first, nullptr);
    const QRect item = menu.actionGeometry(first);
    EXPECT_EQ(item.height(), kMenuLook.itemHeight);
    for (QAction* action : menu.actions()) {
        EXPECT_GE(menu.actionGeometry(action).width(),
                  kMenuLook.characterWidth * action->text().size())
            << action->text().toStdString();
    }

    menu.setActiveAction(nullptr);
    const QImage plain = menu.grab().toImage();
    EXPECT_EQ(plain.pixel(item.left() + 2, item.top() + 1) & 0xFFFFFF,
              rgbOf(kMenuLook.background) & 0xFFFFFF);

    menu.setActiveAction(first);
    const QImage selected = menu.grab().toImage();
    const int inner = kMenuLook.itemHeight - 2 * kMenuLook.selectionFrame;
    const int x = item.left() + 2;
    EXPECT_EQ(selected.pixel(x, item.top()) & 0xFFFFFF, 0u) << "the frame";
    EXPECT_EQ(selected.pixel(x, item.top() + 1) & 0xFFFFFF,
              rgbOf(selectionLineColour(0, inner)) & 0xFFFFFF);
    EXPECT_EQ(selected.pixel(x, item.bottom() - 1) & 0xFFFFFF,
              rgbOf(selectionLineColour(inner - 1, inner)) & 0xFFFFFF);
    EXPECT_EQ(selected.pixel(x, item.top() + 9) & 0xFFFFFF,
              rgbOf(selectionLineColour(8, inner)) & 0xFFFFFF);
    menu.close();
}

TEST(MenuLookOnQt, TheTrayMenuHasTheProgramsMenuLook) {
    testApplication();
    TrayIcon tray;
    tray.setLanguage(UiLanguage::Chinese);
    expectTheLook(tray.menu());
}

TEST(MenuLookOnQt, TheWindowMenuOffersTheAboutBoxInTheMenuLook) {
    testApplication();
    SkinWindow window(false);
    window.setFixedSize(40, 30);
    window.show();
    struct : TrayPresence {
        bool showIcon() override { return false; }
        void hideIcon() override {}
        void setToolTip(const QString&) override {}
    } tray;
    QtWindowHost host(window, tray, "tarvik-mouse");
    int abouts = 0;
    host.setAboutAction([&] { ++abouts; });

    host.showWindowMenu();
    QMenu* menu = host.windowMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("&About KEL_GMouse..."));
    expectTheLook(*menu);

    host.showWindowMenu();
    ASSERT_NE(host.windowMenu(), nullptr);
    host.windowMenu()->actions().front()->trigger();
    processUntil([&] { return abouts > 0; });
    EXPECT_EQ(abouts, 1);
}

}  // namespace
}  // namespace tarvik
