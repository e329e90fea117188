#include "preview.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>
#include <iostream>

#include "app/qt/qt_canvas.h"
#include "core/device_settings.h"
#include "platform/image_decoder.h"
#include "platform/virtual/recording_launcher.h"
#include "storage/profile_file.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_roles.h"
#include "ui/skin/window_shape.h"
#include "ui/virtual/manual_window_host.h"
#include "ui/virtual/recording_program.h"

namespace tarvik::skin_builder {

namespace {

namespace fs = std::filesystem;

// The program's text fonts: 15-pixel Consolas (7 pixels a character) in
// English and 12-pixel SimSun in Chinese; here their closest free relatives.
QFont textFont(UiLanguage language) {
    QFont font(language == UiLanguage::English ? "DejaVu Sans Mono" : "WenQuanYi Zen Hei Sharp");
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The width the program's fonts give a text: Consolas is 7 pixels a
// character; SimSun is 6 for ASCII and 12 for a wide character.
int windowsWidth(const QString& text, UiLanguage language) {
    int width = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate()) {
            continue;
        }
        width += language == UiLanguage::English ? 7 : (c.unicode() < 0x80 ? 6 : 12);
    }
    return width;
}

int textWidth(const QString& text, UiLanguage language) {
    return std::max(QFontMetrics(textFont(language)).horizontalAdvance(text),
                    windowsWidth(text, language));
}

QImage toQImage(const DecodedImage& decoded) {
    if (decoded.empty()) {
        return {};
    }
    QImage image(decoded.width, decoded.height, QImage::Format_RGB32);
    for (int y = 0; y < decoded.height; ++y) {
        std::memcpy(image.scanLine(y),
                    decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.width,
                    static_cast<std::size_t>(decoded.width) * 4);
    }
    return image;
}

struct StopOnMessage : SkinMessageSink {
    bool failed = false;
    void showSkinMessage(std::string_view text) override {
        std::cerr << "skin message: " << text << "\n";
        failed = true;
    }
};

// What the window shows in one picture. The window is put into this state
// the way the program puts it there (settings, the driver's state, the
// macros, a click on a page's tab, the pointer over an entry) and painted by
// its own MainWindow::paint.
struct WindowState {
    UiLanguage language = UiLanguage::English;
    Page page = Page::Main;
    // The entry under the pointer (of the main layout, or of the page's own
    // layout when `onPage`), if any.
    std::optional<int> pointerOn;
    bool onPage = false;
    int curConfig = 1;
    bool driverWorking = true;
    int activationButton = 0;
    bool promptVisible = true;
    DeviceSettings settings;
    int previewColour = 0;  // the colour page's LED preview: 0 blue, 1 pink, 2 red, 3 purple
    bool recording = false;
    int downCount = 0;
    int upCount = 0;
    bool repeatEnabled = false;
    std::vector<std::string> macroNames;
    int selectedMacro = 0;
    // The advanced page's native controls, which the window does not paint.
    std::vector<std::string> eventRows;
    int selectedEvent = 0;
    std::string repeatCount = "1";
};

class Composer {
  public:
    explicit Composer(fs::path skins) : skins_(std::move(skins)), decoder_(createImageDecoder()) {}

    // The window finds its skin in the "skins" folder beside the program: a
    // program folder of the preview's own points there.
    bool makeProgramFolder() {
        if (!programFolder_.isValid()) {
            return false;
        }
        std::error_code error;
        fs::create_directory_symlink(fs::absolute(skins_), programFolder() / "skins", error);
        return !error;
    }
    fs::path programFolder() const { return pathFromUtf8(programFolder_.path().toStdString()); }

    bool loadLayouts() {
        for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
            StopOnMessage messages;
            if (LoadSkinLayouts(skins_, language, layouts(language), messages) !=
                    LayoutLoad::Loaded ||
                messages.failed) {
                return false;
            }
        }
        const auto shape =
            BuildWindowShape(*decoder_, skins_, layouts(UiLanguage::English).advancedControlRects);
        if (!shape) {
            return false;
        }
        shape_ = *shape;
        return true;
    }

    SkinLayouts& layouts(UiLanguage language) {
        return language == UiLanguage::English ? english_ : chinese_;
    }

    QImage image(std::string_view name) const {
        return toQImage(LoadSkinImage(*decoder_, skins_, name));
    }

    const WindowShape& shape() const { return shape_; }

    // One paint of the main window.
    QImage composeWindow(WindowState state);
    QImage composeMenu(UiLanguage language, int hover, bool held);
    QImage composeSubMenu(UiLanguage language, int group, int hover, int macroCount);
    QImage composeWarning(UiLanguage language, int hover);

  private:
    fs::path skins_;
    QTemporaryDir programFolder_;
    std::unique_ptr<ImageDecoder> decoder_;
    SkinLayouts english_, chinese_;
    WindowShape shape_;
};

void copyEntry(QPainter& p, const QImage& source, const SkinEntry& e) {
    if (source.isNull() || e.width <= 0 || e.height <= 0) {
        return;
    }
    const QRect block(e.x, e.y, e.width, e.height);
    p.drawImage(block, source, block);
}

void drawText(QPainter& p, const QFont& font, const QString& text, int x, int y, QColor colour) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, y + QFontMetrics(font).ascent()), text);
}

// x + (width - w) / 2, y + (height - h) / 2, rounding toward zero.
QPoint centred(const SkinEntry& e, const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    return {e.x + (e.width - metrics.horizontalAdvance(text)) / 2,
            e.y + (e.height - metrics.height()) / 2};
}

const QColor kWhite(255, 255, 255), kRed(255, 0, 0);

// Moves the window's time on (its blink and colour preview run on timers)
// until `done`, for at most ten seconds of its time.
template <typename Done>
bool advanceUntil(ManualWindowHost& host, Done done) {
    for (int step = 0; step < 1000 && !done(); ++step) {
        host.advance(std::chrono::milliseconds(10));
    }
    return done();
}

QImage Composer::composeWindow(WindowState s) {
    RecordingProgram program(programFolder());
    ManualWindowHost host;
    RecordingLauncher launcher;
    program.languageShown = s.language;
    program.store().setCurConfig(s.curConfig);
    program.store().state().settings = s.settings;
    program.driver.driverWorking = s.driverWorking;
    program.driver.activationButton = s.activationButton;
    MacroStore& macros = program.macros();
    for (const std::string& name : s.macroNames) {
        macros.addMacro(name);
    }
    if (!s.macroNames.empty()) {
        macros.setCurrentMacro(s.selectedMacro);
        if (s.repeatEnabled) {
            macros.toggleRepeat();
        }
        macros.setRepeatCount(s.repeatCount);
    }
    macros.setRecording(s.recording);

    MainWindow window(MainWindow::Services{program, *decoder_, host, launcher, {}});
    if (!window.loadSkin()) {
        for (const std::string& message : host.messages) {
            std::cerr << "skin message: " << message << "\n";
        }
        return {};
    }
    window.setRecorderCounts(s.downCount, s.upCount);
    window.driverStateChanged();

    const SkinLayouts& L = window.layouts();
    const auto clickOn = [&](const SkinEntry& e) {
        const int x = e.x + e.width / 2, y = e.y + e.height / 2;
        window.pointerMoved(x, y);
        window.buttonPressed(x, y);
        window.buttonReleased(x, y);
    };
    if (s.page == Page::Advanced) {
        clickOn(L.mainLayout[main_entry::kAdvancedTab]);
    } else if (s.page == Page::Colour) {
        clickOn(L.mainLayout[main_entry::kColourTab]);
    }
    window.pointerMoved(-1, -1);
    if (s.pointerOn) {
        const SkinEntry& e = !s.onPage                  ? L.mainLayout[*s.pointerOn]
                             : s.page == Page::Advanced ? L.advancedLayout[*s.pointerOn]
                             : s.page == Page::Colour   ? L.colourLayout[*s.pointerOn]
                                                        : L.mainLayout[*s.pointerOn];
        window.pointerMoved(e.x + e.width / 2, e.y + e.height / 2);
    }
    if (!s.driverWorking && s.page == Page::Main &&
        !advanceUntil(host, [&] { return window.activationPromptVisible() == s.promptVisible; })) {
        std::cerr << "the activation prompt does not blink\n";
        return {};
    }
    if (s.page == Page::Colour && !advanceUntil(host, [&] {
            const ColourPreview preview = window.colourPreview();
            return !preview.previewGrey && preview.previewColour == s.previewColour;
        })) {
        std::cerr << "the LED preview never shows colour " << s.previewColour << "\n";
        return {};
    }

    const WindowShape& shape = window.shape();
    QImage out(shape.windowImageSize.width, shape.windowImageSize.height, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        QtCanvas canvas(out);
        window.paint(canvas);
    }

    // The advanced page's child controls, native in the program: black boxes
    // with white text.
    if (s.page == Page::Advanced) {
        QPainter p(&out);
        const QFont font = textFont(s.language);
        const AdvancedControlRects& r = L.advancedControlRects;
        const QFontMetrics metrics(font);
        const auto box = [&](const ControlRect& c) { return QRect(c.x, c.y, c.width, c.height); };
        const auto list = [&](const ControlRect& c, const std::vector<std::string>& rows,
                              int selected) {
            p.fillRect(box(c), Qt::black);
            const int rowHeight = metrics.height() + 1;
            for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
                const int y = c.y + row * rowHeight;
                if (y + rowHeight > c.y + c.height) {
                    break;
                }
                if (row == selected) {
                    p.fillRect(QRect(c.x, y, c.width, rowHeight), QColor(0, 120, 215));
                }
                drawText(p, font, qt(rows[row]), c.x + 2, y, kWhite);
            }
        };
        list(r.macroListRect, s.macroNames, s.selectedMacro);
        list(r.eventListRect, s.eventRows, s.selectedEvent);
        for (const auto& [rect, text] :
             {std::pair{r.nameBoxRect,
                        s.macroNames.empty() ? std::string() : s.macroNames[s.selectedMacro]},
              std::pair{r.countBoxRect, s.repeatCount}}) {
            p.fillRect(box(rect), Qt::black);
            const QString q = qt(text);
            drawText(p, font, q, rect.x + (rect.width - metrics.horizontalAdvance(q)) / 2,
                     rect.y + 2, kWhite);
        }
    }
    return out;
}

QImage Composer::composeMenu(UiLanguage language, int hover, bool held) {
    const QImage mask = image(skin_file::kMenuMask);
    const int width = mask.width();
    const int rowHeight = mask.height() / 10;
    QImage out = image(skin_file::kMenuNormal);
    QPainter p(&out);
    if (hover >= 1 && hover <= 12) {
        const QRect strip(0, rowHeight * (hover - 1), width, rowHeight);
        p.drawImage(strip, image(held ? skin_file::kMenuDown : skin_file::kMenuOver), strip);
    }
    const QFont font = textFont(language);
    const QFontMetrics metrics(font);
    for (int r = 1; r <= 10; ++r) {
        const QString text = qt(layouts(language).functionNameTable[r - 1]);
        drawText(p, font, text, (width - metrics.horizontalAdvance(text)) / 2,
                 (r - 1) * rowHeight + (rowHeight - metrics.height()) / 2,
                 r == hover ? kRed : kWhite);
    }
    p.end();
    return out.copy(0, 0, width, rowHeight * 10 + 1);
}

QImage Composer::composeSubMenu(UiLanguage language, int group, int hover, int macroCount) {
    const QImage mask = image(skin_file::kSubMenuMask);
    const int width = mask.width();
    const int rowHeight = mask.height() / 12;
    const int count = group == 7 ? 9 : group == 8 ? 6 : group == 10 ? 10 : macroCount;
    const int base = group == 7 ? 10 : group == 8 ? 20 : 30;
    QImage out = image(skin_file::kSubMenuNormal);
    QPainter p(&out);
    if (hover >= 1 && hover <= count) {
        const QRect strip(0, rowHeight * (hover - 1), width, rowHeight);
        p.drawImage(strip, image(skin_file::kSubMenuOver), strip);
    }
    const QFont font = textFont(language);
    const QFontMetrics metrics(font);
    for (int i = 1; i <= count; ++i) {
        const QString text = qt(layouts(language).functionNameTable[base + i - 1]);
        drawText(p, font, text, (width - metrics.horizontalAdvance(text)) / 2,
                 (i - 1) * rowHeight + (rowHeight - metrics.height()) / 2,
                 i == hover ? kRed : kWhite);
    }
    p.end();
    return out.copy(0, 0, width, count * rowHeight + 1);
}

QImage Composer::composeWarning(UiLanguage language, int hover) {
    const SkinLayouts& L = layouts(language);
    QImage out = image(skin_file::kWarningNormal);
    QPainter p(&out);
    if (hover == 1 || hover == 2) {
        copyEntry(p, image(skin_file::kWarningOver), L.warningLayout[hover - 1]);
    }
    const QFont font = textFont(language);
    for (const SkinEntry& e : L.warningLayout) {
        const QString text = qt(e.text);
        const QPoint at = centred(e, font, text);
        drawText(p, font, text, at.x(), at.y(), kRed);
    }
    return out;
}

// The window as the desktop shows it: pixels outside the shape are not drawn.
QImage cutOut(const QImage& window, const SpanRegion& shape) {
    QImage out(window.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (const PixelRect& r : shape.rectangles()) {
        const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        p.drawImage(rect, window, rect);
    }
    return out;
}

QImage desktop(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(QPointF(0, 0), QPointF(size.width(), size.height()));
    sky.setColorAt(0, QColor(58, 72, 94));
    sky.setColorAt(1, QColor(28, 34, 48));
    p.fillRect(image.rect(), sky);
    return image;
}

constexpr int kMargin = 28;

QImage onDesktop(const QImage& window, const SpanRegion& shape) {
    QImage canvas = desktop(window.size() + QSize(2 * kMargin, 2 * kMargin));
    QPainter p(&canvas);
    // A shadow under the window, as a desktop with compositing draws one.
    for (int i = 12; i >= 1; --i) {
        p.fillRect(QRect(kMargin - i + 4, kMargin - i + 8, window.width() + 2 * i - 8,
                         window.height() + 2 * i - 8),
                   QColor(0, 0, 0, 6));
    }
    p.drawImage(kMargin, kMargin, cutOut(window, shape));
    return canvas;
}

std::vector<std::string> sampleMacros(UiLanguage language) {
    if (language == UiLanguage::English) {
        return {"Rapid fire", "Reload combo", "Grenade", "Build wall"};
    }
    return {"连发", "换弹连招", "投掷手雷", "快速建墙"};
}

std::vector<std::string> sampleEvents() {
    return {"[↓]R",        "    30ms", "[↑]R",        "    120ms", "[↓]SHIFT", "    20ms",
            "[↓]Left_Key", "    60ms", "[↑]Left_Key", "    20ms",  "[↑]SHIFT"};
}

bool save(const QImage& image, const fs::path& path) {
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

bool writePreviews(const fs::path& skinsFolder, const fs::path& outFolder) {
    Composer composer(skinsFolder);
    if (!composer.loadLayouts()) {
        std::cerr << "the skin in " << skinsFolder << " cannot be read\n";
        return false;
    }
    if (!composer.makeProgramFolder()) {
        std::cerr << "cannot make a program folder for the window\n";
        return false;
    }
    fs::create_directories(outFolder);
    const SpanRegion& shape = composer.shape().windowShape;
    bool ok = true;
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        const bool english = language == UiLanguage::English;
        const std::string suffix = english ? "_en.png" : "_cn.png";

        // Main page: the pointer on a button's function, the driver waiting for a click.
        WindowState main;
        main.language = language;
        main.macroNames = sampleMacros(language);
        main.driverWorking = false;
        main.activationButton = 6;
        if (english) {
            main.pointerOn = 27;  // the function of button 3
        } else {
            main.curConfig = 2;
            main.pointerOn = 73;  // the 2000 mark of the third level
            main.settings.dpiEnabled = {1, 0, 1, 1};
            main.settings.dpiLevel = 2;
            main.settings.wheelStatus = 1;
            main.settings.buttonFunction[7] = 41;  // a macro on the fire button
        }
        ok &= save(onDesktop(composer.composeWindow(main), shape), outFolder / ("main" + suffix));

        // Advanced page: a macro selected, the pointer on Record.
        WindowState advanced;
        advanced.language = language;
        advanced.page = Page::Advanced;
        advanced.macroNames = sampleMacros(language);
        advanced.eventRows = sampleEvents();
        advanced.selectedEvent = 2;
        advanced.repeatEnabled = true;
        advanced.repeatCount = "3";
        advanced.downCount = 3;
        advanced.upCount = 3;
        advanced.settings.macroMode = english ? 1 : 0;
        advanced.settings.fireTime = english ? 120 : 50;
        advanced.pointerOn = english ? 4 : 12;
        advanced.onPage = true;
        advanced.recording = !english;
        ok &= save(onDesktop(composer.composeWindow(advanced), shape),
                   outFolder / ("advanced" + suffix));

        // Colour page: the LED in the middle of its cycle.
        WindowState colour;
        colour.language = language;
        colour.page = Page::Colour;
        colour.settings.ledMode = english ? 1 : 0;
        colour.pointerOn = english ? 2 : 11;  // an LED mode, or the page's own tab
        colour.onPage = english;
        colour.previewColour = english ? 0 : 1;
        ok &=
            save(onDesktop(composer.composeWindow(colour), shape), outFolder / ("colour" + suffix));

        // The function popup of button 2 with its multimedia group open.
        WindowState behind = main;
        behind.settings = DeviceSettings{};
        behind.driverWorking = true;
        behind.pointerOn = 26;
        QImage window = onDesktop(composer.composeWindow(behind), shape);
        {
            QPainter p(&window);
            const SkinEntry& label = composer.layouts(language).mainLayout[26];
            const QPoint origin(kMargin + label.x, kMargin + label.y + label.height);
            const QImage menu = composer.composeMenu(language, 8, false);
            p.drawImage(origin, menu);
            const int rowHeight = composer.image(skin_file::kMenuMask).height() / 10;
            p.drawImage(origin + QPoint(menu.width(), 2 * rowHeight),
                        composer.composeSubMenu(language, 8, 2, 4));
        }
        ok &= save(window, outFolder / ("popup" + suffix));

        // The warning before the popup of the only left-click button.
        WindowState warned = behind;
        warned.pointerOn = 25;
        QImage dialog = onDesktop(composer.composeWindow(warned), shape);
        {
            QPainter p(&dialog);
            const SkinEntry& label = composer.layouts(language).mainLayout[25];
            const QImage warning = composer.composeWarning(language, 1);
            const DecodedImage maskImage =
                LoadSkinImage(*createImageDecoder(), skinsFolder, skin_file::kWarningMask);
            p.drawImage(QPoint(kMargin + label.x, kMargin + label.y + label.height),
                        cutOut(warning, maskRegion(maskImage)));
        }
        ok &= save(dialog, outFolder / ("warning" + suffix));
    }
    return ok;
}

std::vector<std::string> textFitProblems(const SkinDescription& d) {
    std::vector<std::string> problems;
    const auto check = [&](const std::string& where, const QRect& rect, const std::string& text,
                           UiLanguage language, int side) {
        if (text.empty()) {
            return;
        }
        const QString q = qt(text);
        const int width = textWidth(q, language);
        const int height = QFontMetrics(textFont(language)).height();
        const int room = rect.width() - 2 * side;
        if (width > room || height > rect.height()) {
            problems.push_back(where + ": \"" + text + "\" needs " + std::to_string(width) +
                               " of " + std::to_string(room) + " pixels");
        }
    };
    // Room kept clear on each side of a centred text for the look's own marks.
    const auto sideRoom = [](Style style) {
        switch (style) {
            case Style::ToggleButton:
            case Style::ProfileItem:
            case Style::StatusBar:
                return 24;
            case Style::LedMode:
                return 46;
            case Style::Text:
            case Style::PanelTitle:
                return 0;
            default:
                return 4;
        }
    };
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        const std::string tag = language == UiLanguage::English ? " (en)" : " (cn)";
        for (const PageSpec* page :
             {&d.frame, &d.mainPage, &d.advancedPage, &d.colourPage, &d.warning}) {
            for (const EntrySpec& e : page->entries) {
                int side = sideRoom(e.style);
                if (e.index == 41 || e.index == 42) {
                    side = 28;  // the scroll arrow
                }
                check(e.tag + tag, e.rect, textIn(e, language), language, side);
            }
        }
        const bool english = language == UiLanguage::English;
        const auto entry = [&](const PageSpec& page, int index) {
            for (const EntrySpec& e : page.entries) {
                if (e.index == index) {
                    return e;
                }
            }
            return EntrySpec{};
        };
        // Texts the program puts in place of the layout's own.
        const EntrySpec status = entry(d.frame, 1);
        for (const std::string& text :
             english ? std::vector<std::string>{"OK,driver is working...",
                                                "Configuration done,click key [8] to start driver"}
                     : std::vector<std::string>{"驱动运行中...",
                                                "配置完成，请点击鼠标第[8]键运行驱动"}) {
            check("status" + tag, status.rect, text, language, sideRoom(Style::StatusBar));
        }
        const auto& names = english ? d.englishFunctions : d.chineseFunctions;
        const EntrySpec function = entry(d.mainPage, 25);
        std::vector<int> assignable;
        for (int code = 1; code <= 52; ++code) {
            if ((code >= 7 && code <= 10) || code == 20 || (code >= 27 && code <= 30)) {
                continue;
            }
            assignable.push_back(code);
        }
        for (const int code : assignable) {
            // Left-aligned 5 pixels in, clear of the arrow on the right.
            const QRect room = function.rect.adjusted(5, 0, -26, 0);
            check("function " + std::to_string(code) + tag, room, names[code - 1], language, 0);
        }
        for (int code = 1; code <= 10; ++code) {
            check("menu row " + std::to_string(code) + tag, QRect(0, 0, kMenuWidth, kMenuRowHeight),
                  names[code - 1], language, code >= 7 ? 28 : 8);
        }
        for (int code = 11; code <= 40; ++code) {
            check("submenu code " + std::to_string(code) + tag,
                  QRect(0, 0, kSubMenuWidth, kMenuRowHeight), names[code - 1], language, 8);
        }
        const EntrySpec record = entry(d.advancedPage, 4);
        for (const char* text : english ? std::vector<const char*>{"Record", "Stop"}
                                        : std::vector<const char*>{"录制", "停止"}) {
            check("record" + tag, record.rect, text, language, 4);
        }
        check("fire time" + tag, entry(d.advancedPage, 33).rect, "300ms", language, 4);
        check("keys down" + tag, entry(d.advancedPage, 38).rect, "[↓]254", language, 2);
        check("keys up" + tag, entry(d.advancedPage, 39).rect, "[↑]254", language, 2);
        check("dpi" + tag, entry(d.colourPage, 9).rect, "3200", language, 4);
    }
    return problems;
}

}  // namespace tarvik::skin_builder
