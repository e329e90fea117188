#include "app/qt/skin_window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "tests/app/qt/qt_test_application.h"

namespace tarvik {
namespace {

// Paints a red block and records the pointer calls; a press at x < 10 asks
// for a window drag, as the window's title area does.
class RecordingContent final : public WindowContent {
  public:
    explicit RecordingContent(SkinWindow& window) : window_(window) {}

    void paint(Canvas& canvas) override {
        DecodedImage red{4, 4, std::vector<std::uint32_t>(16, opaquePixel(255, 0, 0))};
        canvas.copyBlock(red, {2, 2, 4, 4});
        ++paints;
    }
    void pointerMoved(std::int32_t x, std::int32_t y) override { log("move", x, y); }
    void buttonPressed(std::int32_t x, std::int32_t y) override {
        log("press", x, y);
        if (x < 10) {
            window_.startDrag();
        }
    }
    void buttonReleased(std::int32_t x, std::int32_t y) override { log("release", x, y); }
    void pointerReleaseLost() override { calls.push_back("lost"); }

    std::vector<std::string> calls;
    int paints = 0;

  private:
    void log(const char* what, int x, int y) {
        calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    SkinWindow& window_;
};

class SkinWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { testApplication(); }
};

SpanRegion frameShape() {
    // 20 x 10 with the top-right 5 x 5 corner cut away.
    SpanRegion shape = SpanRegion::rectangle({0, 0, 20, 10});
    shape.xorRectangle({15, 0, 20, 5});
    return shape;
}

TEST_F(SkinWindowTest, TheShapeSetsSizeAndMask) {
    SkinWindow window(false);
    window.setShape(QSize(20, 10), frameShape());
    EXPECT_EQ(window.size(), QSize(20, 10));
    EXPECT_TRUE(window.mask().contains(QPoint(14, 0)));
    EXPECT_FALSE(window.mask().contains(QPoint(15, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(19, 5)));

    window.setShape(QSize(20, 10), SpanRegion{});
    EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 20, 10));
}

TEST_F(SkinWindowTest, APaintComposesTheWholeWindowOnce) {
    SkinWindow window(false);
    RecordingContent content(window);
    window.setContent(&content);
    window.setShape(QSize(20, 10), frameShape());
    const QImage grabbed = window.grab().toImage();
    EXPECT_EQ(content.paints, 1);
    EXPECT_EQ(grabbed.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(grabbed.pixel(8, 8), qRgb(0, 0, 0));
}

// Draws its block only when the window image does not hold its last paint.
class KeepingContent final : public WindowContent {
  public:
    explicit KeepingContent(bool paintsOver) : paintsOver_(paintsOver) {}
    void paint(Canvas& canvas) override {
        held.push_back(canvas.heldPaint());
        if (held.back() == 0) {
            DecodedImage red{4, 4, std::vector<std::uint32_t>(16, opaquePixel(255, 0, 0))};
            canvas.copyBlock(red, {2, 2, 4, 4});
        }
    }
    bool paintsOverItsLastPaint() const override { return paintsOver_; }
    void pointerMoved(std::int32_t, std::int32_t) override {}
    void buttonPressed(std::int32_t, std::int32_t) override {}
    void buttonReleased(std::int32_t, std::int32_t) override {}

    std::vector<std::uint64_t> held;

  private:
    bool paintsOver_;
};

TEST_F(SkinWindowTest, AContentThatPaintsOverItsLastPaintFindsItKeptUntilTheSizeChanges) {
    SkinWindow window(false);
    KeepingContent keeping(true);
    window.setContent(&keeping);
    window.setShape(QSize(20, 10), frameShape());
    window.grab();
    const QImage kept = window.grab().toImage();
    ASSERT_EQ(keeping.held.size(), 2u);
    EXPECT_EQ(keeping.held[0], 0u);
    EXPECT_NE(keeping.held[1], 0u);
    EXPECT_EQ(kept.pixel(3, 3), qRgb(255, 0, 0));  // left as the first paint drew it
    window.setShape(QSize(24, 10), frameShape());
    window.grab();
    EXPECT_EQ(keeping.held.back(), 0u);

    // Any other content is given a cleared image every time.
    KeepingContent plain(false);
    window.setContent(&plain);
    window.grab();
    window.grab();
    EXPECT_EQ(plain.held, (std::vector<std::uint64_t>{0, 0}));
}

TEST_F(SkinWindowTest, WithTheMaskAsAlphaOutsidePixelsAreTransparent) {
    SkinWindow window(true);
    RecordingContent content(window);
    window.setContent(&content);
    window.setShape(QSize(20, 10), frameShape());
    const QImage grabbed = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(grabbed.pixel(17, 2)), 0);
    EXPECT_EQ(qAlpha(grabbed.pixel(3, 3)), 255);
    EXPECT_EQ(grabbed.pixel(3, 3), qRgb(255, 0, 0));
}

TEST_F(SkinWindowTest, PointerEventsReachTheContent) {
    SkinWindow window(false);
    RecordingContent content(window);
    window.setContent(&content);
    window.setShape(QSize(40, 20), SpanRegion{});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(&window, QPoint(20, 5));
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(21, 6));
    QTest::mousePress(&window, Qt::RightButton, {}, QPoint(22, 7));
    const std::vector<std::string> expected{"move 20,5", "press 20,5", "release 21,6"};
    EXPECT_EQ(content.calls, expected);
}

TEST_F(SkinWindowTest, APressThatStartsADragEndsWithoutARelease) {
    SkinWindow window(false);
    RecordingContent content(window);
    window.setContent(&content);
    window.setShape(QSize(40, 20), SpanRegion{});
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(content.calls.empty());
    EXPECT_EQ(content.calls.front(), "press 5,5");
    EXPECT_EQ(content.calls.back(), "lost");
    for (const std::string& call : content.calls) {
        EXPECT_EQ(call.rfind("release", 0), std::string::npos) << call;
    }
    // After the drag a press is a click again.
    content.calls.clear();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_EQ(content.calls, (std::vector<std::string>{"press 30,5", "release 30,5"}));
}

}  // namespace
}  // namespace tarvik
