// The main window's behaviour, whatever shows it: the three pages and their
// painting, the pointer handling, the DPI and colour controls, the status
// line with its blinking button number, and the LED colour preview. The front
// ends (app/qt, app/win32) pass their window's events in and carry out what
// it asks of them through the WindowHost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_texts.h"
#include "platform/image_decoder.h"
#include "platform/launcher.h"
#include "ui/canvas.h"
#include "ui/macro_controls.h"
#include "ui/main_window/changed_paint.h"
#include "ui/main_window/main_window_state.h"
#include "ui/popups/function_popups.h"
#include "ui/popups/warning_dialog.h"
#include "ui/program_operations.h"
#include "ui/skin/skin_image_cache.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/window_shape.h"
#include "ui/window_content.h"
#include "ui/window_host.h"

namespace tarvik {

class MainWindow final : public WindowContent {
  public:
    struct Services {
        ProgramOperations& program;
        const ImageDecoder& decoder;
        WindowHost& host;
        Launcher& launcher;      // the web-site entry
        std::string webAddress;  // the maker's site
    };

    explicit MainWindow(Services services);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Start-up: the layout files of the interface language (main, colour,
    // advanced, warning) and the window's shape from the mask. Nothing, with
    // the message shown through the host, when a layout file is missing; a
    // missing mask gives a rectangular window of the main image's size.
    [[nodiscard]] bool loadSkin();
    const WindowShape& shape() const;
    std::string title() const;  // in the interface language
    TextFont textFont() const;

    // One whole paint, composed into `canvas` (the window's size).
    void paint(Canvas& canvas) override;
    bool paintsOverItsLastPaint() const override { return true; }

    // Pointer events in window coordinates. While the warning shows, the
    // window takes none.
    void pointerMoved(std::int32_t x, std::int32_t y) override;
    void buttonPressed(std::int32_t x, std::int32_t y) override;
    void buttonReleased(std::int32_t x, std::int32_t y) override;
    // The release will not come (a window drag or a modal box took it): the
    // pressed look is cleared.
    void pointerReleaseLost() override;
    // On the window's background, where a press moves the window (its title
    // area), the right button opens the window's menu.
    void secondaryButtonReleased(std::int32_t x, std::int32_t y) override;

    // The interface language: the layouts of the new language are read
    // first, and the switch happens only when all of them could be; else the
    // user is told which file is missing and nothing changes.
    void switchLanguage(UiLanguage language);

    // The problems the user has not been told of yet, in one message: the
    // front ends call it once the window shows; operations call it after.
    void tellNotices();

    // From the program's owner, on the window thread. A redraw also brings
    // the advanced page's lists up to date with macros the owner replaced.
    void driverStateChanged();
    void redraw();

    // What the window shows, for the front ends and the tests.
    const MainWindowState& state() const { return state_; }
    const SkinLayouts& layouts() const { return layouts_; }
    // Whether the waiting prompt shows the button number (it blinks).
    bool activationPromptVisible() const { return promptVisible_; }
    ColourPreview colourPreview() const { return preview_; }
    // The open function popups and the warning, if any.
    FunctionPopups* functionPopups() {
        return popups_ && popups_->isOpen() ? popups_.get() : nullptr;
    }
    WarningDialog* warning() { return warning_ && warning_->isOpen() ? warning_.get() : nullptr; }
    // The recorder's counts of key-down and key-up events, shown on the
    // advanced page; the macro editor keeps them up to date.
    void setRecorderCounts(std::int32_t downCount, std::int32_t upCount);
    // Who acts on the macro buttons of the advanced page (entries 0-6);
    // nullptr for nobody. It lives as long as the window uses it.
    void setMacroControls(MacroControls* controls) { macroControls_ = controls; }
    // A recording takes only the keys typed into this window (no capture of
    // the whole desktop here): the status line says so while it runs.
    void setOwnWindowRecording(bool ownWindow);

  private:
    struct Looks;  // the three images of the page being painted
    struct Shown;  // the settings and state one paint shows

    void updateHover(std::int32_t x, std::int32_t y);
    void pressOnMainPage(std::int32_t x, std::int32_t y);
    void pressOnAdvancedPage(std::int32_t x, std::int32_t y);
    void pressOnColourPage();
    void startDrag();
    // No entry of the page shown lies under the pointer.
    bool onBackground() const;
    void openPage(Page page);
    template <typename Change>
    void changeSettings(Change change);

    void askForFunction(std::int32_t labelEntry);
    void openFunctionPopups(std::int32_t x, std::int32_t y);
    void functionChosen(std::int32_t code);
    void closePopups();
    void endRecording();

    void revertAndHide();
    void hideToTray();
    void importConfiguration();
    void exportConfiguration();
    void openWebSite();
    void report(const OperationResult& result);

    Shown readShown() const;
    void paintPageHover(Canvas& canvas, const Looks& looks);
    void paintMainSettings(Canvas& canvas, const Looks& looks, const Shown& shown);
    void paintAdvancedSettings(Canvas& canvas, const Looks& looks, const Shown& shown);
    void paintColourSettings(Canvas& canvas, const Looks& looks, const Shown& shown);
    // Keeps the image cache to what the page in view needs at this scale.
    void forgetUnshownImages(Page page, double scale);
    void paintFrame(Canvas& canvas, const Looks& looks, const Shown& shown);
    void paintTexts(Canvas& canvas, const Shown& shown);
    // Layout entries as far as they lie in the window (windowImageSize).
    WindowArea visible(const SkinEntry& entry) const;
    // The areas of the window the page's hover looks are drawn at: its
    // layout's entries and the frame's.
    std::vector<WindowArea> lookAreas(Page page) const;
    // One of the colour preview's own images, as its block at the preview.
    const SkinImageCache::Blocks& colourPreviewLook(std::string_view file, double scale);
    // The entry from the block of a look that holds it.
    void copyEntry(Canvas& canvas, const SkinImageCache::Blocks& look,
                   const SkinEntry& entry) const;
    AdvancedControlRects visibleControlRects(const AdvancedControlRects& rects) const;

    void startBlink();
    void blinkTick();
    void startColourPreview();
    void colourPreviewTick();

    Services services_;
    SkinLayouts layouts_;
    WindowShape shape_;
    SkinImageCache images_;
    // What the last paint showed (the page, the scale), whose images the cache holds.
    std::optional<Page> paintedPage_;
    std::optional<double> paintedScale_;
    // What the last paint drew over the page image, and on which canvas
    // target (see Canvas::heldPaint), so that the next paint on a target
    // that still holds it draws only where it differs.
    struct LastPaint {
        std::uint64_t target = 0;
        Page page = Page::Main;
        double scale = 1.0;
        std::int32_t width = 0, height = 0;
        std::uint64_t loads = 0;  // the image cache's, after the paint
        std::vector<CanvasCall> calls;
    };
    LastPaint lastPaint_;
    MainWindowState state_;
    bool promptVisible_ = false;
    std::optional<WindowHost::TimerId> blinkTimer_;
    ColourPreview preview_;
    std::optional<WindowHost::TimerId> previewTimer_;
    std::int32_t previewLevelSeen_ = 0;
    std::int32_t downCount_ = 0;
    std::int32_t upCount_ = 0;
    MacroControls* macroControls_ = nullptr;
    bool ownWindowRecording_ = false;
    // Why the last action the user took did nothing, shown in the status
    // line (in the language shown) until the next press.
    struct StatusNotice {
        UserText text;
        std::string argument;  // %1, where the text has it
    };
    std::optional<StatusNotice> statusNotice_;
    // Where the advanced page's controls were made when it opened: they stay
    // there while it is open, whatever layout is loaded meanwhile.
    AdvancedControlRects shownControlRects_;
    // The main-layout entry (25-32) of the button whose function is chosen.
    std::int32_t popupButton_ = 0;
    // Declared last: they use the images and layouts above, and go first.
    std::unique_ptr<FunctionPopups> popups_;
    std::unique_ptr<WarningDialog> warning_;
};

}  // namespace tarvik
