#include "ui/main_window/main_window.h"

#include "ui/skin/device_scale.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/configuration_rules.h"
#include "core/user_texts.h"
#include "storage/profile_file.h"
#include "ui/desktop_limit_texts.h"
#include "ui/main_window/changed_paint.h"
#include "ui/main_window/hit_test.h"
#include "ui/main_window/setting_controls.h"
#include "ui/skin/device_scale.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_roles.h"

namespace tarvik {

namespace {

using namespace std::chrono_literals;

constexpr auto kBlinkPeriod = 500ms;
constexpr auto kPreviewFastStep = 800ms;    // LED mode 1
constexpr auto kPreviewSlowStep = 1200ms;   // LED mode 0
constexpr auto kPreviewLevelHold = 2000ms;  // a new DPI level shown lit before the cycle goes on

constexpr TextColour kWhite{255, 255, 255};
constexpr TextColour kYellow{255, 255, 0};
constexpr TextColour kGreen{0, 255, 0};
constexpr TextColour kRed{255, 0, 0};
constexpr TextColour kGrey{128, 128, 128};

struct PageInfo {
    std::string_view normal, over, down;
    std::int32_t tab;
    int textSlots;
};

constexpr PageInfo pageInfo(Page page) {
    switch (page) {
        case Page::Advanced:
            return {skin_file::kAdvancedNormal, skin_file::kAdvancedOver, skin_file::kAdvancedDown,
                    main_entry::kAdvancedTab, 66};
        case Page::Colour:
            return {skin_file::kColourNormal, skin_file::kColourOver, skin_file::kColourDown,
                    main_entry::kColourTab, 33};
        case Page::Main:
            break;
    }
    return {skin_file::kMainNormal, skin_file::kMainOver, skin_file::kMainDown,
            main_entry::kMainTab, main_entry::kLastTextSlot + 1};
}

// The line under a row of setting steps, as wide as the row.
SkinEntry lineUnder(const SkinEntry& first, const SkinEntry& last) {
    constexpr std::int64_t kGap = 4;
    constexpr std::int32_t kLineHeight = 18;
    SkinEntry line;
    line.x = first.x;
    line.y = windowCoordinate(std::int64_t{first.y} + first.height + kGap);
    line.width = windowCoordinate(std::int64_t{last.x} + last.width - first.x);
    line.height = kLineHeight;
    return line;
}

CanvasRect rectOf(const WindowArea& area) {
    return {area.x, area.y, area.width, area.height};
}

template <std::size_t N>
const SkinEntry* entryAt(const SkinLayout<N>& layout, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N
               ? &layout[static_cast<std::size_t>(index)]
               : nullptr;
}

bool inRange(std::int32_t value, std::int32_t first, std::int32_t last) {
    return value >= first && value <= last;
}

}  // namespace

struct MainWindow::Looks {
    const DecodedImage& normal;
    const SkinImageCache::Blocks& over;
    const SkinImageCache::Blocks& down;
};

struct MainWindow::Shown {
    DeviceState device;
    int curConfig = 1;
    UiLanguage language = UiLanguage::English;
    bool recording = false;
    bool currentMacroRepeats = false;
    bool driverWorking = true;
    std::int32_t activationButton = 0;
    std::string notice;  // a problem the status line names in place of working
};

MainWindow::MainWindow(Services services)
    : services_(std::move(services)),
      images_(services_.decoder, services_.program.paths().skinsFolder()) {}

MainWindow::~MainWindow() {
    closePopups();
    if (blinkTimer_) {
        services_.host.cancelTimer(*blinkTimer_);
    }
    if (previewTimer_) {
        services_.host.cancelTimer(*previewTimer_);
    }
}

// ---------------------------------------------------------------- start-up

bool MainWindow::loadSkin() {
    struct HostMessages : SkinMessageSink {
        WindowHost& host;
        explicit HostMessages(WindowHost& h) : host(h) {}
        void showSkinMessage(std::string_view text) override { host.showMessage(text); }
    } messages(services_.host);

    const auto skins = services_.program.paths().skinsFolder();
    if (LoadSkinLayouts(skins, services_.program.language(), layouts_, messages) !=
        LayoutLoad::Loaded) {
        return false;
    }
    if (auto built = BuildWindowShape(services_.decoder, skins, layouts_.advancedControlRects)) {
        shape_ = std::move(*built);
    } else {
        // Without a mask the window is the main image's rectangle, or the
        // area the main layout covers: it must stay something to click on.
        const DecodedImage& normal = images_.image(skin_file::kMainNormal);
        DecodedImage dark{normal.width, normal.height, {}};
        if (dark.empty()) {
            // A layout is no picture: keep a broken one from asking for a huge window.
            std::int64_t right = 1, bottom = 1;
            for (const SkinEntry& entry : layouts_.mainLayout) {
                if (entry.width > 0 && entry.height > 0) {
                    right = std::max(right, std::int64_t{entry.x} + entry.width);
                    bottom = std::max(bottom, std::int64_t{entry.y} + entry.height);
                }
            }
            dark.width =
                static_cast<std::int32_t>(std::min<std::int64_t>(right, kLargestLayoutWindowSide));
            dark.height =
                static_cast<std::int32_t>(std::min<std::int64_t>(bottom, kLargestLayoutWindowSide));
        }
        dark.pixels.assign(
            static_cast<std::size_t>(dark.width) * static_cast<std::size_t>(dark.height),
            opaquePixel(0, 0, 0));
        shape_ = windowShapeFromMask(dark, layouts_.advancedControlRects);
    }
    startBlink();
    return true;
}

const WindowShape& MainWindow::shape() const {
    return shape_;
}

std::string MainWindow::title() const {
    return userText(UserText::WindowTitle, services_.program.language());
}

TextFont MainWindow::textFont() const {
    return services_.program.language() == UiLanguage::Chinese ? TextFont::Chinese
                                                               : TextFont::English;
}

// ---------------------------------------------------------------- painting

MainWindow::Shown MainWindow::readShown() const {
    Shown shown;
    {
        const auto lock = services_.program.store().lock();
        shown.device = services_.program.store().state();
        shown.curConfig = services_.program.store().curConfig();
    }
    shown.language = services_.program.language();
    const MacroStore& macros = services_.program.macros();
    shown.recording = macros.recording();
    const auto current = macros.record(macros.currentMacro());
    shown.currentMacroRepeats = current && current->repeatEnabled == 1;
    const DriverState& driver = services_.program.driverState();
    shown.driverWorking = driver.driverWorking.load();
    shown.activationButton = driver.activationButton.load();
    shown.notice = services_.program.statusNotice();
    return shown;
}

namespace {

bool coversDevice(const DecodedImage& image, std::int32_t width, std::int32_t height,
                  double scale) {
    return image.width >= deviceCoordinate(width, scale) &&
           image.height >= deviceCoordinate(height, scale) &&
           image.pixels.size() ==
               static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace

void MainWindow::paint(Canvas& canvas) {
    const SkinImageCache::Frame frame(images_);
    const PageInfo page = pageInfo(state_.currentPage);
    const double scale = canvas.scale();
    forgetUnshownImages(state_.currentPage, scale);
    // The looks before the page image: at the first paint only one whole
    // image is then held while its blocks are cut out.
    const std::vector<WindowArea> areas = lookAreas(state_.currentPage);
    const SkinImageCache::Blocks& over = images_.blocks(page.over, scale, areas);
    const SkinImageCache::Blocks& down = images_.blocks(page.down, scale, areas);
    if (state_.currentPage == Page::Colour) {
        colourPreviewLook(skin_file::kColourPreviewDark, scale);
        colourPreviewLook(skin_file::kColourPreviewBlue, scale);
    }
    const Looks looks{images_.image(page.normal, scale), over, down};
    const Shown shown = readShown();
    const std::int32_t width = shape_.windowImageSize.width;
    const std::int32_t height = shape_.windowImageSize.height;

    // On a canvas that still holds the last paint of the same page image,
    // only what that paint and this one draw over the page image is put back
    // and drawn again; the rest of the window is left as it is.
    const std::uint64_t held = canvas.heldPaint();
    const bool onlyChanges =
        held != 0 && lastPaint_.target == held && lastPaint_.page == state_.currentPage &&
        lastPaint_.scale == scale && lastPaint_.width == width && lastPaint_.height == height &&
        lastPaint_.loads == images_.loads() && coversDevice(looks.normal, width, height, scale);
    if (!onlyChanges) {
        if (held != 0 && !coversDevice(looks.normal, width, height, scale)) {
            // What the page image leaves out is black, as on a new canvas.
            const DecodedImage black{
                deviceCoordinate(width, scale), deviceCoordinate(height, scale),
                std::vector<std::uint32_t>(
                    static_cast<std::size_t>(deviceCoordinate(width, scale)) *
                        static_cast<std::size_t>(deviceCoordinate(height, scale)),
                    opaquePixel(0, 0, 0))};
            canvas.copyBlock(black, {0, 0, width, height});
        }
        canvas.copyBlock(looks.normal, {0, 0, width, height});
    }
    CallKeepingCanvas overlays(canvas, onlyChanges);
    paintPageHover(overlays, looks);
    switch (state_.currentPage) {
        case Page::Main:
            paintMainSettings(overlays, looks, shown);
            break;
        case Page::Advanced:
            paintAdvancedSettings(overlays, looks, shown);
            break;
        case Page::Colour:
            paintColourSettings(overlays, looks, shown);
            break;
    }
    paintFrame(overlays, looks, shown);
    paintTexts(overlays, shown);
    if (onlyChanges) {
        // An image made during this paint may hold other pixels at the same
        // place as one of the last paint.
        overlays.drawChanges(looks.normal, lastPaint_.calls, images_.loads() == lastPaint_.loads);
    }
    lastPaint_ = {
        held, state_.currentPage, scale, width, height, images_.loads(), overlays.takeCalls()};
}

void MainWindow::forgetUnshownImages(Page page, double scale) {
    if (paintedScale_ && *paintedScale_ != scale) {
        images_.keepOnlyScale(scale);
    }
    if (paintedPage_ && *paintedPage_ != page) {
        // At a scale of 2 each page image holds about 10 MB: only the page in
        // view keeps its images.
        const PageInfo shown = pageInfo(*paintedPage_);
        for (const std::string_view file : {shown.normal, shown.over, shown.down}) {
            images_.release(file);
        }
        if (*paintedPage_ == Page::Colour) {
            images_.release(skin_file::kColourPreviewDark);
            images_.release(skin_file::kColourPreviewBlue);
        }
    }
    paintedPage_ = page;
    paintedScale_ = scale;
}

WindowArea MainWindow::visible(const SkinEntry& entry) const {
    return visiblePart(entry, shape_.windowImageSize.width, shape_.windowImageSize.height);
}

std::vector<WindowArea> MainWindow::lookAreas(Page page) const {
    std::vector<WindowArea> areas;
    const auto add = [&](const auto& layout, std::size_t count) {
        for (std::size_t i = 0; i < std::min(count, layout.size()); ++i) {
            areas.push_back(visible(layout[i]));
        }
    };
    add(layouts_.mainLayout, page == Page::Main ? layouts_.mainLayout.size()
                                                : std::size_t{main_entry::kFrameEntryCount});
    if (page == Page::Advanced) {
        add(layouts_.advancedLayout, layouts_.advancedLayout.size());
    } else if (page == Page::Colour) {
        add(layouts_.colourLayout, layouts_.colourLayout.size());
    }
    return areas;
}

const SkinImageCache::Blocks& MainWindow::colourPreviewLook(std::string_view file, double scale) {
    // Of the preview's own images only the preview is ever drawn.
    return images_.blocks(file, scale, {visible(layouts_.colourLayout[colour_entry::kLedPreview])});
}

void MainWindow::copyEntry(Canvas& canvas, const SkinImageCache::Blocks& look,
                           const SkinEntry& entry) const {
    const WindowArea area = visible(entry);
    if (area.empty()) {
        return;
    }
    for (const SkinImageCache::Block& block : look) {
        if (block.area.x <= area.x && block.area.y <= area.y &&
            area.x + area.width <= block.area.x + block.area.width &&
            area.y + area.height <= block.area.y + block.area.height) {
            canvas.copyPlacedBlock(block.image, block.area.x, block.area.y, rectOf(area));
            return;
        }
    }
    // A look whose file is missing or undecodable draws nothing.
    static const DecodedImage nothing;
    canvas.copyBlock(nothing, rectOf(area));
}

void MainWindow::paintPageHover(Canvas& canvas, const Looks& looks) {
    const SkinEntry* entry = nullptr;
    switch (state_.currentPage) {
        case Page::Main:
            entry = entryAt(layouts_.mainLayout, state_.mainHover);
            break;
        case Page::Advanced:
            entry = entryAt(layouts_.advancedLayout, state_.advancedHover);
            break;
        case Page::Colour:
            entry = entryAt(layouts_.colourLayout, state_.colourHover);
            break;
    }
    if (entry) {
        copyEntry(canvas, state_.buttonHeld ? looks.down : looks.over, *entry);
    }
}

void MainWindow::paintMainSettings(Canvas& canvas, const Looks& looks, const Shown& shown) {
    const auto& layout = layouts_.mainLayout;
    const DeviceSettings& settings = shown.device.settings;
    if (inRange(settings.dpiLevel, 0, kDpiLevelCount - 1)) {
        copyEntry(canvas, looks.down, layout[main_entry::kFirstDpiIndicator + settings.dpiLevel]);
    }
    const DecodedImage& slider = images_.image(skin_file::kDpiSlider, canvas.scale());
    for (int level = 0; level < kDpiLevelCount; ++level) {
        const std::int32_t knob = dpiKnob(settings, level);
        if (inRange(knob, main_entry::kFirstDpiMark, main_entry::kFirstDpiMark + 19)) {
            // The knob is the slider image's top-left block, placed at the
            // mark; only the part in the window is drawn. A slider image
            // smaller than the mark covers part of it.
            const SkinEntry& at = layout[static_cast<std::size_t>(knob)];
            const WindowArea area = visible(at);
            if (!area.empty()) {
                canvas.copyPlacedBlock(slider, at.x, at.y, rectOf(area));
            }
        }
        if (settings.dpiEnabled[level] == 1) {
            copyEntry(canvas, looks.down, layout[main_entry::kFirstDpiEnable + level]);
        }
    }
    copyEntry(canvas, looks.down,
              layout[settings.wheelStatus == 0 ? main_entry::kFirstWheelState
                                               : main_entry::kFirstWheelState + 1]);
    if (inRange(state_.mainHover, main_entry::kFirstFunctionLabel,
                main_entry::kFirstFunctionLabel + kButtonCount - 1)) {
        const int button = state_.mainHover - main_entry::kFirstFunctionLabel + 1;
        copyEntry(canvas, looks.over, layout[main_entry::kFirstMouseHighlight + button - 1]);
    } else if (!shown.driverWorking && inRange(shown.activationButton, 1, kButtonCount)) {
        copyEntry(canvas, promptVisible_ ? looks.over : looks.down,
                  layout[main_entry::kFirstMouseHighlight + shown.activationButton - 1]);
    }
}

void MainWindow::paintAdvancedSettings(Canvas& canvas, const Looks& looks, const Shown& shown) {
    const auto& layout = layouts_.advancedLayout;
    const DeviceSettings& settings = shown.device.settings;
    if (shown.recording) {
        copyEntry(canvas, looks.down, layout[advanced_entry::kRecord]);
    }
    if (settings.pointerSpeed <= kMaxPointerSpeed) {
        copyEntry(canvas, looks.down,
                  layout[advanced_entry::kFirstPointerSpeed + settings.pointerSpeed]);
    }
    if (settings.wheelSpeed <= kMaxWheelSpeed) {
        copyEntry(canvas, looks.down,
                  layout[advanced_entry::kFirstWheelSpeed + settings.wheelSpeed]);
    }
    SkinEntry lit = layout[advanced_entry::kFireTimeBar];
    lit.width = fireTimeBarWidth(settings.fireTime, lit);
    copyEntry(canvas, looks.down, lit);
    if (settings.macroMode != 0) {
        copyEntry(canvas, looks.down, layout[advanced_entry::kMacroMode]);
    }
    if (shown.currentMacroRepeats) {
        copyEntry(canvas, looks.down, layout[advanced_entry::kRepeatMode]);
    }
}

void MainWindow::paintColourSettings(Canvas& canvas, const Looks& looks, const Shown& shown) {
    const auto& layout = layouts_.colourLayout;
    const std::uint8_t mode = shown.device.settings.ledMode;
    if (mode <= kMaxLedMode) {
        copyEntry(canvas, looks.down, layout[colour_entry::kFirstLedMode + mode]);
    }
    const SkinEntry& preview = layout[colour_entry::kLedPreview];
    if (preview_.previewGrey) {
        copyEntry(canvas, colourPreviewLook(skin_file::kColourPreviewDark, canvas.scale()),
                  preview);
        return;
    }
    switch (preview_.previewColour) {
        case 0:
            copyEntry(canvas, colourPreviewLook(skin_file::kColourPreviewBlue, canvas.scale()),
                      preview);
            break;
        case 2:
            copyEntry(canvas, looks.over, preview);
            break;
        case 3:
            copyEntry(canvas, looks.down, preview);
            break;
        default:  // 1: the page's normal image shows pink
            break;
    }
}

void MainWindow::paintFrame(Canvas& canvas, const Looks& looks, const Shown& shown) {
    const std::int32_t current = shown.curConfig + main_entry::kFirstConfiguration - 1;
    const std::int32_t tab = pageInfo(state_.currentPage).tab;
    const std::int32_t language =
        shown.language == UiLanguage::Chinese ? main_entry::kChinese : main_entry::kEnglish;
    for (std::int32_t i = 0; i < main_entry::kFrameEntryCount; ++i) {
        const SkinEntry& entry = layouts_.mainLayout[static_cast<std::size_t>(i)];
        if (i == current) {
            copyEntry(canvas, looks.down, entry);
        } else if (i == state_.mainHover) {
            copyEntry(canvas, state_.buttonHeld ? looks.down : looks.over, entry);
        } else if (i == tab || i == language) {
            copyEntry(canvas, looks.down, entry);
        }
    }
}

void MainWindow::paintTexts(Canvas& canvas, const Shown& shown) {
    const UiLanguage language = shown.language;
    const std::string status =
        statusNotice_ ? userText(statusNotice_->text, language, {statusNotice_->argument})
        : shown.recording && ownWindowRecording_
            ? userText(UserText::RecordingOwnWindowOnly, language)
        : shown.driverWorking
            ? (shown.notice.empty() ? userText(UserText::StatusDriverWorking, language)
                                    : shown.notice)
            : userText(UserText::StatusClickButtonToStart, language,
                       {promptVisible_ ? std::to_string(shown.activationButton) : " "});
    canvas.setFont(textFont());

    // Texts are cut to the part of their entry in the window.
    const auto draw = [&](const SkinEntry& entry, const std::string& text, TextColour colour,
                          bool leftAligned) {
        const WindowArea area = visible(entry);
        if (text.empty() || area.empty()) {
            return;
        }
        const TextSize size = canvas.measureText(text);
        TextPlace at = centredText(entry, size.width, size.height);
        if (leftAligned) {
            at.x = windowCoordinate(std::int64_t{entry.x} + 5);
        }
        if (textMeets(area, at.x, at.y, size.width, size.height)) {
            canvas.drawText(at.x, at.y, text, colour, rectOf(area));
        }
    };
    const auto centred = [&](const SkinEntry& entry, const std::string& text, TextColour colour) {
        draw(entry, text, colour, false);
    };
    const auto leftAligned = [&](const SkinEntry& entry, const std::string& text,
                                 TextColour colour) { draw(entry, text, colour, true); };
    const auto functionLabel = [&](std::int32_t f) -> std::string {
        // A macro code names its macro; one whose slot holds no macro keeps
        // the table's name for it, never a name the slot held before.
        if (f >= 41 && f <= 52 && f - 41 < services_.program.macros().count()) {
            const auto macro = services_.program.macros().record(f - 41);
            return macro ? macro->nameUtf8() : std::string();
        }
        if (f >= 1 && f <= static_cast<std::int32_t>(kFunctionNameCount)) {
            return layouts_.functionNameTable[static_cast<std::size_t>(f - 1)];
        }
        return {};
    };

    const Page page = state_.currentPage;
    const DeviceSettings& settings = shown.device.settings;
    const int slots = pageInfo(page).textSlots;
    for (int i = 0; i < slots; ++i) {
        const TextColour fallback = i == main_entry::kStatusLine ? kYellow : kWhite;
        if (page == Page::Main && inRange(i, main_entry::kFirstFunctionLabel,
                                          main_entry::kFirstFunctionLabel + kButtonCount - 1)) {
            const int button = i - main_entry::kFirstFunctionLabel + 1;
            leftAligned(layouts_.mainLayout[static_cast<std::size_t>(i)],
                        functionLabel(settings.buttonFunction[button - 1]),
                        i == state_.mainHover ? kGreen : kWhite);
        } else if (page == Page::Main || i < main_entry::kFrameEntryCount) {
            const SkinEntry& entry = layouts_.mainLayout[static_cast<std::size_t>(i)];
            TextColour colour = fallback;
            if (page == Page::Main &&
                inRange(i, main_entry::kFirstDpiLabel, main_entry::kFirstDpiLabel + 3)) {
                colour = settings.dpiEnabled[i - main_entry::kFirstDpiLabel] == 1 ? kRed : kGrey;
            }
            centred(entry, i == main_entry::kStatusLine ? status : entry.text, colour);
        } else if (page == Page::Colour) {
            const int j = i - main_entry::kFrameEntryCount;
            const SkinEntry& entry = layouts_.colourLayout[static_cast<std::size_t>(j)];
            std::string text = entry.text;
            if (j == colour_entry::kDpiText) {
                const int level = std::clamp(settings.dpiLevel, 0, kDpiLevelCount - 1);
                text = std::to_string(dpiNumber(shown.device.activeDpiValue[level]));
            }
            centred(entry, text, fallback);
        } else {
            const int j = i - main_entry::kFrameEntryCount;
            const SkinEntry& entry = layouts_.advancedLayout[static_cast<std::size_t>(j)];
            std::string text = entry.text;
            switch (j) {
                case advanced_entry::kRecord:
                    text =
                        userText(shown.recording ? UserText::StopRecording : UserText::RecordMacro,
                                 language);
                    break;
                case advanced_entry::kFireTimeText:
                    text = std::to_string(settings.fireTime) + "ms";
                    break;
                case advanced_entry::kDownCounter:
                    text = "[↓]" + std::to_string(downCount_);
                    break;
                case advanced_entry::kUpCounter:
                    text = "[↑]" + std::to_string(upCount_);
                    break;
                default:
                    break;
            }
            centred(entry, text, j == state_.advancedHover ? kRed : fallback);
        }
    }

    // A speed the desktop does not take is said once, in the line under its
    // row of steps.
    if (page == Page::Advanced) {
        const DesktopLimits limits = services_.program.desktopLimits();
        const auto note = [&](std::int32_t first, std::int32_t last, DesktopLimit limit) {
            if (const auto text = notAppliedText(limit)) {
                centred(lineUnder(layouts_.advancedLayout[static_cast<std::size_t>(first)],
                                  layouts_.advancedLayout[static_cast<std::size_t>(last)]),
                        userText(*text, language), kGrey);
            }
        };
        note(advanced_entry::kFirstPointerSpeed,
             advanced_entry::kFirstPointerSpeed + kMaxPointerSpeed, limits.pointerSpeed);
        note(advanced_entry::kFirstWheelSpeed, advanced_entry::kFirstWheelSpeed + kMaxWheelSpeed,
             limits.wheelScrollLines);
    }
}

// ---------------------------------------------------------------- pointer

void MainWindow::updateHover(std::int32_t x, std::int32_t y) {
    const std::int32_t lastMain = state_.currentPage == Page::Main
                                      ? main_entry::kLastHotEntry
                                      : main_entry::kFrameEntryCount - 1;
    const MainWindowState before = state_;
    state_.mainHover = HitTest(x, y, layouts_.mainLayout, lastMain);
    state_.colourHover = HitTest(x, y, layouts_.colourLayout, colour_entry::kLastHotEntry);
    state_.advancedHover = HitTest(x, y, layouts_.advancedLayout, advanced_entry::kLastHotEntry);
    if (state_.mainHover != before.mainHover || state_.colourHover != before.colourHover ||
        state_.advancedHover != before.advancedHover) {
        services_.host.repaint();
    }
}

void MainWindow::pointerMoved(std::int32_t x, std::int32_t y) {
    updateHover(x, y);
}

void MainWindow::buttonPressed(std::int32_t x, std::int32_t y) {
    if (warning()) {
        return;  // modal: the warning answers first
    }
    if (statusNotice_) {
        statusNotice_.reset();
        services_.host.repaint();
    }
    // The press acts on what lies under it, even when no movement told us.
    updateHover(x, y);
    if (state_.mainHover != NoEntry || state_.colourHover != NoEntry ||
        state_.advancedHover != NoEntry) {
        state_.buttonHeld = true;
        services_.host.repaint();
    }
    switch (state_.currentPage) {
        case Page::Main:
            pressOnMainPage(x, y);
            break;
        case Page::Advanced:
            pressOnAdvancedPage(x, y);
            break;
        case Page::Colour:
            pressOnColourPage();
            break;
    }
}

bool MainWindow::onBackground() const {
    switch (state_.currentPage) {
        case Page::Main:
            return state_.mainHover == NoEntry;
        case Page::Advanced:
            return state_.mainHover == NoEntry && state_.advancedHover == NoEntry;
        case Page::Colour:
            return state_.mainHover == NoEntry && state_.colourHover == NoEntry;
    }
    return false;
}

void MainWindow::secondaryButtonReleased(std::int32_t x, std::int32_t y) {
    if (warning()) {
        return;  // modal: the warning answers first
    }
    updateHover(x, y);
    if (onBackground()) {
        services_.host.showWindowMenu();
    }
}

void MainWindow::startDrag() {
    // The system takes the release: the pressed look must not wait for it.
    state_.buttonHeld = false;
    services_.host.repaint();
    services_.host.startDrag();
}

template <typename Change>
void MainWindow::changeSettings(Change change) {
    {
        const auto lock = services_.program.store().lock();
        change(services_.program.store().state().settings);
    }
    services_.host.repaint();
}

void MainWindow::pressOnMainPage(std::int32_t, std::int32_t) {
    // Any press on the main page ends the choice of a function.
    closePopups();
    const std::int32_t e = state_.mainHover;
    if (inRange(e, main_entry::kFirstFunctionLabel,
                main_entry::kFirstFunctionLabel + kButtonCount - 1)) {
        askForFunction(e);
    } else if (e == main_entry::kAdvancedTab) {
        openPage(Page::Advanced);
    } else if (e == main_entry::kColourTab) {
        openPage(Page::Colour);
    } else if (inRange(e, 41, 42)) {
        changeSettings([e](DeviceSettings& s) { setWheelStatus(s, e - 41); });
    } else if (inRange(e, 46, 49)) {
        changeSettings([e](DeviceSettings& s) { toggleDpiLevel(s, e - 46); });
    } else if (inRange(e, 54, 57)) {
        changeSettings([e](DeviceSettings& s) { selectDpiLevel(s, e - 54); });
    } else if (inRange(e, 60, 79)) {
        changeSettings([e](DeviceSettings& s) { chooseDpiMark(s, e); });
    } else if (e == NoEntry) {
        startDrag();
    }
}

void MainWindow::pressOnAdvancedPage(std::int32_t x, std::int32_t) {
    if (state_.mainHover == main_entry::kMainTab) {
        openPage(Page::Main);
        return;
    }
    if (state_.mainHover == main_entry::kColourTab) {
        openPage(Page::Colour);
        return;
    }
    const std::int32_t e = state_.advancedHover;
    if (inRange(e, advanced_entry::kImportMacros, advanced_entry::kRepeatMode)) {
        if (macroControls_ != nullptr) {
            macroControls_->advancedEntryPressed(e);
        }
    } else if (e == advanced_entry::kMacroMode) {
        changeSettings([](DeviceSettings& s) { toggleMacroMode(s); });
    } else if (inRange(e, 8, 17)) {
        changeSettings([e](DeviceSettings& s) { setPointerSpeed(s, e - 8); });
    } else if (inRange(e, 18, 27)) {
        changeSettings([e](DeviceSettings& s) { setWheelSpeed(s, e - 18); });
    } else if (e == advanced_entry::kFireTimeBar) {
        const SkinEntry bar = layouts_.advancedLayout[advanced_entry::kFireTimeBar];
        changeSettings([&bar, x](DeviceSettings& s) { setFireTimeFromBar(s, bar, x); });
    } else if (e == advanced_entry::kFireTimeUp) {
        changeSettings([](DeviceSettings& s) { stepFireTime(s, 1); });
    } else if (e == advanced_entry::kFireTimeDown) {
        changeSettings([](DeviceSettings& s) { stepFireTime(s, -1); });
    } else if (e == NoEntry && state_.mainHover == NoEntry) {
        startDrag();
    }
}

void MainWindow::pressOnColourPage() {
    if (state_.mainHover == main_entry::kMainTab) {
        openPage(Page::Main);
        return;
    }
    if (state_.mainHover == main_entry::kAdvancedTab) {
        openPage(Page::Advanced);
        return;
    }
    const std::int32_t e = state_.colourHover;
    if (inRange(e, 0, 3)) {
        changeSettings([e](DeviceSettings& s) { setLedMode(s, e); });
    } else if (e == NoEntry && state_.mainHover == NoEntry) {
        startDrag();
    }
}

void MainWindow::openPage(Page page) {
    const Page before = state_.currentPage;
    state_.currentPage = page;
    if (macroControls_ && before == Page::Advanced && page != Page::Advanced) {
        macroControls_->pageHidden();
    }
    if (macroControls_ && page == Page::Advanced && before != Page::Advanced) {
        shownControlRects_ = visibleControlRects(layouts_.advancedControlRects);
        macroControls_->pageShown(shownControlRects_, textFont());
    }
    if (page == Page::Main) {
        startBlink();
    } else if (page == Page::Colour) {
        startColourPreview();
    }
    services_.host.repaint();
}

// The controls are placed on the parts of their rectangles in the window.
AdvancedControlRects MainWindow::visibleControlRects(const AdvancedControlRects& rects) const {
    const auto inWindow = [this](const ControlRect& rect) {
        const WindowArea area = visible(SkinEntry{rect.x, rect.y, rect.width, rect.height, {}});
        return ControlRect::fromSize(area.x, area.y, area.width, area.height);
    };
    return {inWindow(rects.countBoxRect), inWindow(rects.nameBoxRect),
            inWindow(rects.macroListRect), inWindow(rects.eventListRect)};
}

void MainWindow::buttonReleased(std::int32_t x, std::int32_t y) {
    if (warning()) {
        // The warning opened on the press and took the pointer.
        pointerReleaseLost();
        return;
    }
    updateHover(x, y);
    state_.buttonHeld = false;
    services_.host.repaint();
    ProgramOperations& program = services_.program;
    const std::int32_t e = state_.mainHover;
    switch (e) {
        case main_entry::kRevert:
            state_.mainHover = NoEntry;
            revertAndHide();
            break;
        case main_entry::kWrite:
            report(program.sendConfiguration());
            break;
        case main_entry::kMinimise:
            state_.mainHover = NoEntry;
            services_.host.minimise();
            break;
        case main_entry::kCloseToTray:
            state_.mainHover = NoEntry;
            hideToTray();
            break;
        case main_entry::kImportConfiguration:
            importConfiguration();
            break;
        case main_entry::kExportConfiguration:
            exportConfiguration();
            break;
        case main_entry::kFactoryReset:
            endRecording();
            report(program.factoryReset());
            if (macroControls_) {
                macroControls_->macrosReplaced();
            }
            break;
        case main_entry::kWebSite:
            openWebSite();
            break;
        case main_entry::kChinese:
            switchLanguage(UiLanguage::Chinese);
            break;
        case main_entry::kEnglish:
            switchLanguage(UiLanguage::English);
            break;
        default:
            // A configuration holds no macros: a recording goes on.
            if (inRange(e, main_entry::kFirstConfiguration,
                        main_entry::kFirstConfiguration + kConfigurationCount - 1)) {
                report(program.selectConfiguration(e - main_entry::kFirstConfiguration + 1, false));
            }
            break;
    }
}

void MainWindow::pointerReleaseLost() {
    if (state_.buttonHeld) {
        state_.buttonHeld = false;
        services_.host.repaint();
    }
}

// ---------------------------------------------------------------- popups

void MainWindow::askForFunction(std::int32_t labelEntry) {
    popupButton_ = labelEntry;
    // Below the label's part in the window.
    const WindowArea label = visible(layouts_.mainLayout[static_cast<std::size_t>(labelEntry)]);
    const auto [left, top] = services_.host.windowOrigin();
    const std::int32_t x = windowCoordinate(std::int64_t{left} + label.x);
    const std::int32_t y = windowCoordinate(std::int64_t{top} + label.y + label.height);

    const int button = labelEntry - main_entry::kFirstFunctionLabel + 1;
    bool otherLeftClick = false;
    {
        const auto lock = services_.program.store().lock();
        const auto& functions = services_.program.store().state().settings.buttonFunction;
        for (int j = 1; j <= kButtonCount; ++j) {
            otherLeftClick =
                otherLeftClick ||
                (j != button && functions[static_cast<std::size_t>(j - 1)] == kLeftClickCode);
        }
    }
    if (otherLeftClick) {
        openFunctionPopups(x, y);
        return;
    }
    // The modal warning takes the pointer, and the keyboard from a recording:
    // the release will not come here.
    endRecording();
    state_.buttonHeld = false;
    services_.host.repaint();
    warning_ = std::make_unique<WarningDialog>(
        WarningDialog::Services{services_.host, images_, layouts_.warningLayout, textFont(),
                                [this, x, y](bool goOn) {
                                    if (goOn) {
                                        openFunctionPopups(x, y);
                                    }
                                }},
        x, y);
    if (!warning_->isOpen()) {
        warning_.reset();  // no window to ask in: nothing opens
    }
}

void MainWindow::openFunctionPopups(std::int32_t x, std::int32_t y) {
    popups_ = std::make_unique<FunctionPopups>(
        FunctionPopups::Services{services_.host, images_, layouts_.functionNameTable,
                                 services_.program.macros(), textFont(),
                                 [this](std::int32_t code) { functionChosen(code); }},
        x, y);
}

// The code goes into the record in memory; the mouse and the file get it
// with the next send step.
void MainWindow::functionChosen(std::int32_t code) {
    const int button = popupButton_ - main_entry::kFirstFunctionLabel + 1;
    if (button < 1 || button > kButtonCount) {
        return;
    }
    changeSettings([button, code](DeviceSettings& s) {
        s.buttonFunction[static_cast<std::size_t>(button - 1)] = code;
        keepLeftClickAfterChoice(s, button);
    });
}

void MainWindow::endRecording() {
    if (macroControls_) {
        macroControls_->endRecording();
    }
}

void MainWindow::closePopups() {
    if (popups_) {
        popups_->close();
    }
    if (warning_) {
        warning_->close();
    }
}

// ---------------------------------------------------------------- language

void MainWindow::switchLanguage(UiLanguage language) {
    closePopups();
    const auto skins = services_.program.paths().skinsFolder();
    const UiLanguage before = services_.program.language();

    // The new language's layouts are read aside; a missing one leaves the
    // program as it is, in a language whose files are all there.
    struct Collected : SkinMessageSink {
        std::vector<std::string> texts;
        void showSkinMessage(std::string_view text) override { texts.emplace_back(text); }
    } messages;
    SkinLayouts loaded;
    if (LoadSkinLayouts(skins, language, loaded, messages) != LayoutLoad::Loaded) {
        std::string missing;
        for (const LayoutFile file : kLayoutFiles) {
            const auto path = layoutFilePath(skins, file, language);
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error)) {
                missing = pathToUtf8(path);
                break;
            }
        }
        services_.host.showMessage(
            userText(UserText::LanguageNotSwitched, before,
                     {missing.empty() ? layoutFolderName(language) : std::string_view(missing)}));
        return;
    }
    for (const std::string& text : messages.texts) {
        services_.host.showMessage(text);
    }
    // A macro file of the new language that cannot be taken stays as it is:
    // the user chooses between that language's factory macros and staying.
    bool factoryMacros = false;
    if (language != before) {
        if (const auto problem = services_.program.unusableMacroFile(language)) {
            if (!services_.host.askYesNo(
                    userText(UserText::AskFactoryMacros, before, {*problem}))) {
                return;
            }
            factoryMacros = true;
        }
    }
    endRecording();
    const OperationResult switched =
        factoryMacros ? services_.program.switchLanguageWithFactoryMacros(language)
                      : services_.program.switchLanguage(language);
    if (services_.program.language() != language) {
        report(switched);  // refused: nothing changed
        return;
    }
    layouts_ = std::move(loaded);
    services_.host.setTitle(title());
    services_.host.languageChanged(language);
    if (macroControls_ && state_.currentPage == Page::Advanced) {
        // The controls stay where they are, in the new font, with the new
        // language's macros.
        macroControls_->pageShown(shownControlRects_, textFont());
    }
    report(switched);
}

void MainWindow::openWebSite() {
    const std::string& address = services_.webAddress;
    if (address.empty()) {
        statusNotice_ = StatusNotice{UserText::NoWebAddress, {}};
    } else if (!services_.launcher.openWebAddress(address)) {
        statusNotice_ = StatusNotice{UserText::WebAddressNotOpened, {address}};
    }
    services_.host.repaint();
}

void MainWindow::report(const OperationResult& result) {
    services_.host.repaint();
    if (!result.ok && !result.noticed && !result.message.empty()) {
        services_.host.showMessage(result.message);
    }
    tellNotices();
}

void MainWindow::tellNotices() {
    std::string text;
    for (const std::string& notice : services_.program.takeNotices()) {
        text += (text.empty() ? "" : "\n\n") + notice;
    }
    if (!text.empty()) {
        services_.host.repaint();
        services_.host.showMessage(text);
    }
}

void MainWindow::hideToTray() {
    // Without a tray icon a hidden window could not be brought back.
    if (!services_.host.hideToTray()) {
        services_.host.minimise();
    }
}

void MainWindow::revertAndHide() {
    report(services_.program.revertToLastSent());
    hideToTray();
}

void MainWindow::importConfiguration() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filterName = "All Files(*.ini)";
    request.pattern = "*.ini";
    request.folder = services_.program.paths().userFolder;
    endRecording();
    if (const auto file = services_.host.chooseFile(request)) {
        report(services_.program.importConfiguration(*file, false));
    }
}

void MainWindow::exportConfiguration() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.filterName = "All Files(*.ini)";
    request.pattern = "*.ini";
    request.defaultExtension = "ini";
    request.folder = services_.program.paths().userFolder;
    request.confirmOverwrite = true;
    // The name typed into the dialog is not a key of the macro.
    endRecording();
    if (const auto file = services_.host.chooseFile(request)) {
        report(services_.program.exportConfiguration(*file));
    }
}

// ---------------------------------------------------------------- owner

void MainWindow::driverStateChanged() {
    if (!services_.program.driverState().driverWorking.load() && state_.currentPage == Page::Main) {
        startBlink();
    }
    services_.host.repaint();
}

void MainWindow::redraw() {
    // The owner may have replaced the macros for tarvikctl.
    if (macroControls_) {
        macroControls_->macrosReplaced();
    }
    services_.host.repaint();
}

void MainWindow::setOwnWindowRecording(bool ownWindow) {
    if (ownWindowRecording_ != ownWindow) {
        ownWindowRecording_ = ownWindow;
        services_.host.repaint();
    }
}

void MainWindow::setRecorderCounts(std::int32_t downCount, std::int32_t upCount) {
    if (downCount != downCount_ || upCount != upCount_) {
        downCount_ = downCount;
        upCount_ = upCount;
        services_.host.repaint();
    }
}

// ---------------------------------------------------------------- indicators

// The waiting prompt's button number blinks every 500 ms while the program
// waits for the activation report and the main page is shown; one blink at a
// time, and it leaves the number shown when it ends.
void MainWindow::startBlink() {
    if (blinkTimer_) {
        return;
    }
    if (services_.program.driverState().driverWorking.load() || state_.currentPage != Page::Main) {
        promptVisible_ = true;
        return;
    }
    promptVisible_ = true;
    services_.host.repaint();
    blinkTimer_ = services_.host.startTimer(kBlinkPeriod, [this] { blinkTick(); });
}

void MainWindow::blinkTick() {
    blinkTimer_.reset();
    if (services_.program.driverState().driverWorking.load() || state_.currentPage != Page::Main) {
        promptVisible_ = true;
        services_.host.repaint();
        return;
    }
    promptVisible_ = !promptVisible_;
    services_.host.repaint();
    blinkTimer_ = services_.host.startTimer(kBlinkPeriod, [this] { blinkTick(); });
}

// The LED preview of the colour page plays the effect of the LED mode last
// given to the mouse: dark (mode 3), the current level's colour (mode 2), or
// each level lit then the next one dark, in turn (modes 0 and 1).
void MainWindow::startColourPreview() {
    if (previewTimer_) {
        return;
    }
    std::int32_t level = 0;
    {
        const auto lock = services_.program.store().lock();
        level = services_.program.store().state().settings.dpiLevel;
    }
    level = std::clamp(level, 0, kDpiLevelCount - 1);
    preview_.previewColour = level;
    previewLevelSeen_ = level;
    colourPreviewTick();
}

void MainWindow::colourPreviewTick() {
    previewTimer_.reset();
    if (state_.currentPage != Page::Colour) {
        return;
    }
    std::int32_t level = 0;
    std::uint8_t mode = 0;
    {
        const auto lock = services_.program.store().lock();
        level = services_.program.store().state().settings.dpiLevel;
        mode = services_.program.store().state().activeLedMode;
    }
    level = std::clamp(level, 0, kDpiLevelCount - 1);
    std::chrono::milliseconds delay = mode == 1 ? kPreviewFastStep : kPreviewSlowStep;
    if (mode == 3) {
        preview_ = {level, true};
    } else if (mode == 2) {
        preview_ = {level, false};
    } else if (level != previewLevelSeen_) {
        preview_ = {level, false};
        previewLevelSeen_ = level;
        delay += kPreviewLevelHold;
    } else if (preview_.previewGrey) {
        preview_.previewGrey = false;
    } else {
        preview_.previewGrey = true;
        preview_.previewColour = (preview_.previewColour + 1) % kDpiLevelCount;
    }
    services_.host.repaint();
    previewTimer_ = services_.host.startTimer(delay, [this] { colourPreviewTick(); });
}

}  // namespace tarvik
