#include "app/qt/qt_window_host.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <vector>

#include "tests/app/qt/qt_test_application.h"

namespace tarvik {
namespace {

class FakeTray final : public TrayPresence {
  public:
    bool hostPresent = false;
    bool shown = false;
    QString toolTip;

    bool showIcon() override {
        shown = hostPresent;
        return shown;
    }
    void hideIcon() override { shown = false; }
    void setToolTip(const QString& text) override { toolTip = text; }
};

class QtWindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testApplication();
        window_.setFixedSize(40, 30);
        window_.show();
    }

    // Runs the event loop until `done` or about two seconds have passed.
    template <typename Done>
    static void processUntil(Done done) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    SkinWindow window_{false};
    FakeTray tray_;
    QtWindowHost host_{window_, tray_, "tarvik-mouse"};
};

TEST_F(QtWindowHostTest, WithoutATrayTheWindowIsNotHidden) {
    tray_.hostPresent = false;
    EXPECT_FALSE(host_.hideToTray());
    EXPECT_TRUE(window_.isVisible());
    EXPECT_FALSE(tray_.shown);
}

TEST_F(QtWindowHostTest, HiddenToTheTrayAndShownAgainTheIconGoes) {
    tray_.hostPresent = true;
    ASSERT_TRUE(host_.hideToTray());
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(tray_.shown);

    host_.showWindow();
    EXPECT_TRUE(window_.isVisible());
    EXPECT_FALSE(tray_.shown);
}

TEST_F(QtWindowHostTest, TheTitleNamesWindowAndTrayIcon) {
    host_.setTitle("TARVIK宏编程电竞鼠标");
    EXPECT_EQ(window_.windowTitle(), QString::fromUtf8("TARVIK宏编程电竞鼠标"));
    EXPECT_EQ(tray_.toolTip, window_.windowTitle());
}

TEST_F(QtWindowHostTest, TimersFireOnceAndCancelledOnesNever) {
    std::vector<int> fired;
    host_.startTimer(std::chrono::milliseconds(20), [&] { fired.push_back(1); });
    const auto cancelled =
        host_.startTimer(std::chrono::milliseconds(5), [&] { fired.push_back(2); });
    host_.cancelTimer(cancelled);
    host_.cancelTimer(cancelled);  // a second cancel is harmless
    // A callback may start the next timer, as the blink does.
    host_.startTimer(std::chrono::milliseconds(1), [&] {
        fired.push_back(3);
        host_.startTimer(std::chrono::milliseconds(1), [&] { fired.push_back(4); });
    });
    processUntil([&] { return fired.size() >= 3 && host_.pendingTimers() == 0; });
    QTest::qWait(50);
    EXPECT_EQ(fired, (std::vector<int>{3, 4, 1}));
    EXPECT_EQ(host_.pendingTimers(), 0u);
}

TEST_F(QtWindowHostTest, TimerIdsAreNotReused) {
    const auto first = host_.startTimer(std::chrono::milliseconds(1), [] {});
    host_.cancelTimer(first);
    const auto second = host_.startTimer(std::chrono::milliseconds(1), [] {});
    EXPECT_NE(first, second);
    host_.cancelTimer(second);
}

TEST(FileDialogFilter, AddsThePatternOnlyWhenTheNameLacksIt) {
    FileDialogRequest request;
    request.filterName = "All Files(*.ini)";
    request.pattern = "*.ini";
    EXPECT_EQ(fileDialogFilter(request), "All Files(*.ini)");
    request.filterName = "Macro files";
    request.pattern = "*.dat";
    EXPECT_EQ(fileDialogFilter(request), "Macro files (*.dat)");
}

}  // namespace
}  // namespace tarvik
