// The blinking button number of the waiting prompt and the colour page's LED
// preview, run by the window's timers on a manual time.
#include <chrono>

#include "tests/ui/main_window/window_fixture.h"

namespace tarvik::testing {
namespace {

using namespace std::chrono_literals;

class Indicators : public WindowTest {
  protected:
    // The prompt's visibility after each further 500 ms.
    std::vector<bool> blinkSteps(int count) {
        std::vector<bool> seen;
        for (int i = 0; i < count; ++i) {
            host.advance(500ms);
            seen.push_back(window().activationPromptVisible());
        }
        return seen;
    }
};

TEST_F(Indicators, TheNumberBlinksEvery500MsWhileWaitingOnTheMainPage) {
    program.driver.driverWorking = false;
    program.driver.activationButton = 3;
    window();
    EXPECT_TRUE(window().activationPromptVisible());
    host.advance(499ms);
    EXPECT_TRUE(window().activationPromptVisible());
    EXPECT_EQ(blinkSteps(4), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(host.pendingTimers(), 1u);
}

TEST_F(Indicators, LeavingThePageOrTheActivationStopsTheBlinkWithTheNumberShown) {
    program.driver.driverWorking = false;
    window();
    host.advance(500ms);
    ASSERT_FALSE(window().activationPromptVisible());
    pressOn(mainEntry(main_entry::kAdvancedTab));
    host.advance(500ms);
    EXPECT_TRUE(window().activationPromptVisible());
    EXPECT_EQ(host.pendingTimers(), 0u);
    EXPECT_EQ(blinkSteps(2), (std::vector<bool>{true, true}));

    // Back on the main page it blinks again, with one timer only.
    pressOn(mainEntry(main_entry::kMainTab));
    pressOn(mainEntry(main_entry::kMainTab));
    EXPECT_EQ(host.pendingTimers(), 1u);
    EXPECT_EQ(blinkSteps(2), (std::vector<bool>{false, true}));

    program.driver.driverWorking = true;
    window().driverStateChanged();
    EXPECT_EQ(blinkSteps(3), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(host.pendingTimers(), 0u);
}

TEST_F(Indicators, AWaitThatBeginsLaterStartsTheBlink) {
    window();
    EXPECT_EQ(host.pendingTimers(), 0u);
    program.driver.driverWorking = false;
    window().driverStateChanged();
    window().driverStateChanged();
    EXPECT_EQ(host.pendingTimers(), 1u);
    EXPECT_EQ(blinkSteps(2), (std::vector<bool>{false, true}));
}

// What the preview shows after each step: the colour, and '-' for dark.
struct PreviewCase {
    const char* name;
    std::uint8_t activeLedMode;
    std::int32_t dpiLevel;
    std::chrono::milliseconds step;
    std::vector<std::string> shown;  // right after the tab, then after each step
};

class ColourPreviewSequence : public Indicators,
                              public ::testing::WithParamInterface<PreviewCase> {};

std::string shownOf(const ColourPreview& preview) {
    return std::to_string(preview.previewColour) + (preview.previewGrey ? "-" : "");
}

TEST_P(ColourPreviewSequence, FollowsTheActiveLedMode) {
    const PreviewCase& c = GetParam();
    program.store().state().activeLedMode = c.activeLedMode;
    settings().dpiLevel = c.dpiLevel;
    pressOn(mainEntry(main_entry::kColourTab));
    std::vector<std::string> shown{shownOf(window().colourPreview())};
    for (std::size_t i = 1; i < c.shown.size(); ++i) {
        host.advance(c.step - 1ms);
        EXPECT_EQ(shownOf(window().colourPreview()), shown.back()) << "early at step " << i;
        host.advance(1ms);
        shown.push_back(shownOf(window().colourPreview()));
    }
    EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ColourPreviewSequence,
    ::testing::Values(
        PreviewCase{"fast_cycle", 1, 1, 800ms, {"2-", "2", "3-", "3", "0-", "0", "1-", "1"}},
        PreviewCase{"slow_cycle", 0, 3, 1200ms, {"0-", "0", "1-"}},
        PreviewCase{"steady", 2, 2, 1200ms, {"2", "2", "2"}},
        PreviewCase{"dark", 3, 1, 1200ms, {"1-", "1-", "1-"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Indicators, ANewDpiLevelShowsLitForTwoSecondsThenTheCycleGoesOn) {
    program.store().state().activeLedMode = 1;
    settings().dpiLevel = 0;
    pressOn(mainEntry(main_entry::kColourTab));
    ASSERT_EQ(shownOf(window().colourPreview()), "1-");
    settings().dpiLevel = 2;
    host.advance(800ms);
    EXPECT_EQ(shownOf(window().colourPreview()), "2");
    host.advance(2799ms);
    EXPECT_EQ(shownOf(window().colourPreview()), "2");
    host.advance(1ms);
    EXPECT_EQ(shownOf(window().colourPreview()), "3-");
}

TEST_F(Indicators, ThePreviewStopsOffItsPageAndIsNeverRunTwice) {
    program.store().state().activeLedMode = 1;
    pressOn(mainEntry(main_entry::kColourTab));
    pressOn(mainEntry(main_entry::kColourTab));
    EXPECT_EQ(host.pendingTimers(), 1u);
    pressOn(mainEntry(main_entry::kAdvancedTab));
    pressOn(mainEntry(main_entry::kColourTab));  // the earlier run still goes on
    EXPECT_EQ(host.pendingTimers(), 1u);
    pressOn(mainEntry(main_entry::kAdvancedTab));
    host.advance(800ms);
    EXPECT_EQ(host.pendingTimers(), 0u);
    const ColourPreview stopped = window().colourPreview();
    host.advance(5s);
    EXPECT_EQ(shownOf(window().colourPreview()), shownOf(stopped));
}

TEST_F(Indicators, ThePreviewAreaIsCopiedFromTheImageOfItsColour) {
    const CanvasRect preview = rectOf(colourEntry(colour_entry::kLedPreview));
    struct Case {
        std::uint8_t mode;
        std::int32_t level;
        std::vector<std::string> copies;
    } cases[] = {
        {3, 0, {std::string(skin_file::kColourPreviewDark)}},
        {2, 0, {std::string(skin_file::kColourPreviewBlue)}},
        {2, 1, {}},  // pink: the page image shows it
        {2, 2, {std::string(skin_file::kColourOver)}},
        {2, 3, {std::string(skin_file::kColourDown)}},
    };
    for (const Case& c : cases) {
        program.store().state().activeLedMode = c.mode;
        settings().dpiLevel = c.level;
        pressOn(mainEntry(main_entry::kColourTab));
        host.advance(1200ms);
        EXPECT_EQ(paint().copiesAt(preview), c.copies) << int{c.mode} << " " << c.level;
        pressOn(mainEntry(main_entry::kMainTab));
        host.advance(1200ms);
    }
}

}  // namespace
}  // namespace tarvik::testing
