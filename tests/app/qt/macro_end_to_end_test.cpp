// The macro editor and the recorder of tarvik-mouse on an X server of its
// own: a macro recorded from keys typed on the desktop (the X keyboard grab),
// saved, chosen for a button and played when the virtual mouse presses it;
// the keyboard is given back at Stop and at a signal in mid-recording.
#include <QImage>
#include <cstdlib>
#include <fstream>

#include "core/macro_store.h"
#include "platform/linux/own_input_device.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "tests/app/qt/window_end_to_end.h"
#include "tests/support/uinput_keyboard.h"
#include "ui/skin/skin_roles.h"

// After window_end_to_end.h, which brings X11 last.
#include <X11/keysym.h>

namespace tarvik {
namespace {

class MacroEndToEndTest : public WindowEndToEndTest {
  protected:
    explicit MacroEndToEndTest(MouseLink link = MouseLink::Socket)
        : WindowEndToEndTest("1280x1024x24", link) {}

    void SetUp() override {
        WindowEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(screen.open());
        if (!screen.hasXTest()) {
            GTEST_SKIP() << "the X server has no XTest";
        }
    }

    Display* x() { return screen.display(); }

    void clickAt(Window window, Point at, unsigned int button = 1) {
        screen.click(window, at.x, at.y, button);
    }
    void clickMain(Window window, std::int32_t entry) {
        clickAt(window, centreOf(layouts().mainLayout[static_cast<std::size_t>(entry)]));
    }
    void clickAdvanced(Window window, std::int32_t entry) {
        clickAt(window, centreOf(layouts().advancedLayout[static_cast<std::size_t>(entry)]));
    }
    static Point centreOfRect(const ControlRect& rect) {
        return {rect.x + rect.width / 2, rect.y + rect.height / 2};
    }

    KeyCode keycode(KeySym sym) { return XKeysymToKeycode(x(), sym); }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(x(), keycode(sym), down ? True : False, CurrentTime);
        XSync(x(), False);
    }
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }
    void type(const std::string& text) {
        for (const char c : text) {
            tap(static_cast<KeySym>(c));
        }
    }

    // Whether another client may take the keyboard now; it is given back
    // at once.
    bool keyboardFree() {
        const int result = XGrabKeyboard(x(), DefaultRootWindow(x()), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (result == GrabSuccess) {
            XUngrabKeyboard(x(), CurrentTime);
        }
        XSync(x(), False);
        return result == GrabSuccess;
    }
    bool anyKeyDown() {
        char keys[32] = {};
        XQueryKeymap(x(), keys);
        return std::any_of(std::begin(keys), std::end(keys), [](char c) { return c != 0; });
    }

    std::vector<MacroRecord> savedMacros() {
        MacroStore store;
        loadMacroFile(store, folder.path() / "Macro_EN.dat");
        return store.macros();
    }
    void writeMacros(const fs::path& file, const std::vector<MacroRecord>& macros) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << newMacroFileBytes(macros);
    }
    // tarvikctl's command, carried out by the running window.
    int tarvikctl(const std::vector<std::string>& words) {
        std::vector<std::string> args{TARVIK_CTL_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                      "--virtual-mouse", socket()};
        args.insert(args.end(), words.begin(), words.end());
        Program ctl(args, xvfb.display(), pathToUtf8(runtime()));
        return ctl.wait(20s).value_or(-1);
    }
    // Whether any text shows in a control's rectangle (white on black).
    bool showsText(Window window, const ControlRect& rect) {
        const Screen::Picture picture =
            screen.capture(window, rect.x, rect.y, rect.width, rect.height);
        return std::any_of(picture.pixels.begin(), picture.pixels.end(),
                           [](std::uint32_t pixel) { return closeColours(pixel, 0xFFFFFF, 60); });
    }
    // The height of the event list's highlighted row, from the highlight's
    // colour in a column right of the rows' short texts.
    int highlightHeight(Window window) {
        const ControlRect& list = layouts().advancedControlRects.eventListRect;
        const Screen::Picture column =
            screen.capture(window, list.x + list.width * 3 / 4, list.y, 1, list.height);
        return static_cast<int>(
            std::count_if(column.pixels.begin(), column.pixels.end(),
                          [](std::uint32_t pixel) { return closeColours(pixel, 0x8C1414, 12); }));
    }

    // Opens the advanced page and starts recording the current macro: the
    // X keyboard is grabbed once the recording runs.
    void startRecording(Window window) {
        clickMain(window, main_entry::kAdvancedTab);
        clickAdvanced(window, advanced_entry::kRecord);
        ASSERT_TRUE(eventually([&] { return !keyboardFree(); }, 10s))
            << "the recording took no keyboard";
    }

    // A new macro named in the name box, added and selected.
    void addMacro(Window window, const std::string& name) {
        clickMain(window, main_entry::kAdvancedTab);
        clickAt(window, centreOfRect(layouts().advancedControlRects.nameBoxRect));
        key(XK_Control_L, true);
        tap(XK_a);
        key(XK_Control_L, false);
        type(name);
        clickAdvanced(window, advanced_entry::kAddMacro);
        tap(XK_End);  // the macro list has the focus after Add
    }

    // Button 2 plays macro `row` (its function popup, the macro group, the
    // macro), applied: the send step has run when it returns true.
    ::testing::AssertionResult chooseMacroForButton2(Window window, int row) {
        clickMain(window, main_entry::kMainTab);
        clickMain(window, main_entry::kFirstFunctionLabel + 1);
        const auto first = screen.waitForViewable("MainMenuDlg");
        if (!first || !first->viewable) {
            return ::testing::AssertionFailure() << "no function popup";
        }
        const int firstRow = skinImage("menu_mask.jpg").height / 10;
        screen.click(first->window, first->width / 2, 8 * firstRow + firstRow / 2);
        const auto second = screen.waitForViewable("SubMenuDlg");
        if (!second || !second->viewable) {
            return ::testing::AssertionFailure() << "no macro popup";
        }
        const int secondRow = skinImage("advanced menu_mask.jpg").height / 12;
        screen.click(second->window, second->width / 2, row * secondRow + secondRow / 2);
        if (!eventually([&] {
                const auto open = screen.find("MainMenuDlg");
                return !open || !open->viewable;
            })) {
            return ::testing::AssertionFailure() << "the popups stay open";
        }
        clickMain(window, main_entry::kWrite);
        if (!mouse->waitForLine(kFireTimeReport)) {
            return ::testing::AssertionFailure() << "no send step after Apply";
        }
        return ::testing::AssertionSuccess();
    }

    // Whether the macro holds a tap of A, then one of B.
    static void expectTypedAB(const MacroRecord& typed) {
        ASSERT_EQ(typed.eventCount, 4);
        const std::vector<std::pair<int, int>> expected = {
            {0x41, kActionDown}, {0x41, kActionUp}, {0x42, kActionDown}, {0x42, kActionUp}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(typed.event(k).code, expected[static_cast<std::size_t>(k)].first) << k;
            EXPECT_EQ(typed.event(k).action, expected[static_cast<std::size_t>(k)].second) << k;
        }
    }

    Screen screen{xvfb.display()};
};

// A window of the test's own, focused, that sees the keys the program plays.
class KeyWitness {
  public:
    explicit KeyWitness(Display* display) : display_(display) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | ExposureMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~KeyWitness() { XDestroyWindow(display_, window_); }
    void focus() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // "+a" for a press of a, "-a" for its release, in the order seen.
    std::vector<std::string> keysSeen(std::size_t count, std::chrono::milliseconds timeout) {
        std::vector<std::string> seen;
        eventually(
            [&] {
                while (XPending(display_) > 0) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    if (event.type == KeyPress || event.type == KeyRelease) {
                        const KeySym sym = XLookupKeysym(&event.xkey, 0);
                        const char* name = XKeysymToString(sym);
                        seen.push_back((event.type == KeyPress ? "+" : "-") +
                                       std::string(name ? name : "?"));
                    }
                }
                return seen.size() >= count;
            },
            timeout);
        return seen;
    }

  private:
    Display* display_;
    Window window_ = 0;
};

TEST_F(MacroEndToEndTest, ARecordedMacroIsSavedChosenForAButtonAndPlayed) {
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const std::size_t macrosBefore = savedMacros().size();
    ASSERT_LT(macrosBefore, 12u);

    addMacro(window, "typed");

    // Recorded from the desktop's keyboard: grabbed while it records.
    clickAdvanced(window, advanced_entry::kRecord);
    ASSERT_TRUE(eventually([&] { return !keyboardFree(); }, 10s))
        << "the recording took no keyboard";
    tap(XK_a);
    std::this_thread::sleep_for(100ms);
    tap(XK_b);
    std::this_thread::sleep_for(300ms);  // the keys reach the window's thread
    clickAdvanced(window, advanced_entry::kRecord);
    EXPECT_TRUE(eventually([&] { return keyboardFree(); }, 10s)) << "the keyboard stays grabbed";
    clickAdvanced(window, advanced_entry::kApplyRepeatCount);

    std::vector<MacroRecord> saved;
    ASSERT_TRUE(eventually([&] { return (saved = savedMacros()).size() == macrosBefore + 1; }))
        << "Macro_EN.dat does not hold the new macro";
    const MacroRecord& typed = saved.back();
    EXPECT_EQ(typed.nameUtf8(), "typed");
    expectTypedAB(typed);
    EXPECT_EQ(typed.event(3).delay, 30);

    // Button 2 plays it (the new macro is the last).
    ASSERT_TRUE(chooseMacroForButton2(window, static_cast<int>(macrosBefore)));

    KeyWitness witness(x());
    witness.focus();
    mouse->send("release");  // the activation report
    std::this_thread::sleep_for(200ms);
    mouse->send("press 2");
    mouse->send("release");
    const std::vector<std::string> seen = witness.keysSeen(4, 10s);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "-a", "+b", "-b"}));
    EXPECT_FALSE(anyKeyDown());
}

TEST_F(MacroEndToEndTest, ASignalInMidRecordingGivesTheKeyboardBack) {
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    startRecording(shown->window.window);
    tap(XK_x);
    shown->program->signal(SIGTERM);
    EXPECT_EQ(shown->program->wait(10s), 0);
    EXPECT_TRUE(keyboardFree()) << "the keyboard stays grabbed after the program ended";
    EXPECT_FALSE(anyKeyDown());
}

// Modify Delay chosen with Enter in the context menu: the release of that
// Enter comes to the delay editor the command opened and must not end it.
TEST_F(MacroEndToEndTest, ModifyDelayChosenWithEnterKeepsTheEditorForTheTypedDelay) {
    MacroRecord record;
    record.setName("m");
    record.repeatCount = 1;
    record.setEvent(0, {'A', kActionDown, 10});
    record.setEvent(1, {'A', kActionUp, 30});
    record.eventCount = 2;
    writeMacros(folder.path() / "Macro_EN.dat", {record});
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    clickMain(window, main_entry::kAdvancedTab);
    const ControlRect& list = layouts().advancedControlRects.eventListRect;
    ASSERT_TRUE(eventually([&] { return showsText(window, list); })) << "no event rows";

    // A right click on the first row highlights it, which gives the rows' height.
    clickAt(window, {list.x + 10, list.y + 3}, 3);
    ASSERT_TRUE(eventually([&] { return screen.findPopup("tarvik-mouse").has_value(); }))
        << "no context menu";
    tap(XK_Escape);
    ASSERT_TRUE(eventually([&] { return !screen.findPopup("tarvik-mouse"); }));
    int height = 0;
    ASSERT_TRUE(eventually([&] { return (height = highlightHeight(window)) >= 8; }))
        << "the clicked row's highlight is " << height << " pixels high";

    // The delay row: Modify Delay is the third item.
    clickAt(window, {list.x + 10, list.y + height + height / 2}, 3);
    ASSERT_TRUE(eventually([&] { return screen.findPopup("tarvik-mouse").has_value(); }))
        << "no context menu";
    for (const KeySym sym : {XK_Down, XK_Down, XK_Down}) {
        tap(sym);
        std::this_thread::sleep_for(100ms);
    }
    key(XK_Return, true);
    std::this_thread::sleep_for(300ms);  // the editor opens while Enter is down
    key(XK_Return, false);
    std::this_thread::sleep_for(300ms);
    type("120");
    tap(XK_Return);
    std::this_thread::sleep_for(300ms);
    clickAdvanced(window, advanced_entry::kApplyRepeatCount);
    ASSERT_TRUE(eventually(
        [&] {
            const auto saved = savedMacros();
            return saved.size() == 1 && saved[0].event(0).delay != 10;
        },
        5s))
        << "the typed delay was not kept";
    EXPECT_EQ(savedMacros()[0].event(0).delay, 120);
    EXPECT_EQ(savedMacros()[0].event(1).delay, 30);
}

// tarvikctl's macros import and reset, carried out by the window while its
// advanced page is open: the lists show the new macros at once, and a file of
// no macros leaves nothing to record into.
TEST_F(MacroEndToEndTest, MacrosReplacedForTarvikctlShowOnTheOpenAdvancedPage) {
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const AdvancedControlRects rects = layouts().advancedControlRects;
    clickMain(window, main_entry::kAdvancedTab);
    ASSERT_TRUE(eventually([&] { return showsText(window, rects.macroListRect); }))
        << "the shipped macros do not show";

    const fs::path none = folder.path() / "none.dat";
    std::ofstream(none, std::ios::binary) << "[Macros]\r\nmacroNum=0\r\n";
    ASSERT_EQ(tarvikctl({"macros", "import", pathToUtf8(none)}), 0);
    EXPECT_TRUE(eventually([&] {
        return !showsText(window, rects.macroListRect) && !showsText(window, rects.eventListRect) &&
               !showsText(window, rects.nameBoxRect);
    })) << "the lists still show the macros that were replaced";
    clickAdvanced(window, advanced_entry::kRecord);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(keyboardFree()) << "a recording started without a macro";
    EXPECT_FALSE(shown->program->wait(0ms).has_value()) << "the window ended";

    ASSERT_EQ(tarvikctl({"reset"}), 0);
    EXPECT_TRUE(eventually([&] {
        return showsText(window, rects.macroListRect) && showsText(window, rects.eventListRect);
    })) << "the factory macros do not show after the reset";
}

// A file dialog takes the keyboard: Export of a configuration while
// recording ends the recording first, so the name typed into the dialog names
// the file and is not recorded. Choosing a configuration leaves it running.
TEST_F(MacroEndToEndTest, ExportWhileRecordingEndsTheRecordingChoosingAConfigurationDoesNot) {
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    startRecording(window);
    clickMain(window, main_entry::kFirstConfiguration + 1);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(keyboardFree()) << "choosing a configuration ended the recording";
    tap(XK_q);
    std::this_thread::sleep_for(300ms);

    clickMain(window, main_entry::kExportConfiguration);
    ASSERT_TRUE(eventually([&] { return keyboardFree(); }, 10s))
        << "the recording goes on under the file dialog";
    const auto dialog = screen.waitForViewable("Save As");
    ASSERT_TRUE(dialog && dialog->viewable) << "no file dialog";
    std::this_thread::sleep_for(500ms);  // the dialog takes the focus
    type("exported");
    tap(XK_Return);
    const fs::path exported = folder.path() / "exported.ini";
    EXPECT_TRUE(eventually([&] { return fs::exists(exported); }, 10s))
        << "the name typed into the dialog did not reach it";

    // Set saves the macros, the recorded one last.
    const fs::path macroFile = folder.path() / "Macro_EN.dat";
    const auto before = fs::last_write_time(macroFile);
    clickAdvanced(window, advanced_entry::kApplyRepeatCount);
    ASSERT_TRUE(eventually([&] { return fs::last_write_time(macroFile) != before; }, 10s))
        << "Set saved nothing";
    const std::vector<MacroRecord> saved = savedMacros();
    ASSERT_FALSE(saved.empty());
    const MacroRecord& recorded = saved.back();
    ASSERT_EQ(recorded.eventCount, 2);
    EXPECT_EQ(recorded.event(0).code, 'Q');
    EXPECT_EQ(recorded.event(1).code, 'Q');
}

// Pictures of the advanced page with a macro's events and the event list's
// context menu, in both languages, when TARVIK_SCREENSHOT_FOLDER names where.
TEST_F(MacroEndToEndTest, ScreenshotsOfTheMacroEditor) {
    const char* target = std::getenv("TARVIK_SCREENSHOT_FOLDER");
    if (!target || !*target) {
        GTEST_SKIP() << "TARVIK_SCREENSHOT_FOLDER is not set";
    }
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    for (const auto& [language, file] : {std::pair{main_entry::kEnglish, "linux-macros_en.png"},
                                         std::pair{main_entry::kChinese, "linux-macros_cn.png"}}) {
        clickMain(window, language);
        std::this_thread::sleep_for(300ms);
        clickMain(window, main_entry::kAdvancedTab);
        std::this_thread::sleep_for(300ms);
        const ControlRect& list = layouts().advancedControlRects.eventListRect;
        clickAt(window, {list.x + list.width / 3, list.y + 8}, 3);
        std::optional<Screen::Found> menu;
        ASSERT_TRUE(eventually([&] {
            return (menu = screen.findPopup("tarvik-mouse")).has_value();
        })) << "no context menu";
        std::this_thread::sleep_for(300ms);
        const Screen::Picture picture =
            screen.capture(window, 0, 0, shown->window.width, shown->window.height);
        QImage image(picture.width, picture.height, QImage::Format_RGB32);
        for (int y = 0; y < picture.height; ++y) {
            for (int xx = 0; xx < picture.width; ++xx) {
                image.setPixel(xx, y, 0xFF000000u | picture.at(xx, y));
            }
        }
        ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB888)
                        .save(QString::fromStdString(std::string(target) + "/" + file), "PNG"));
        tap(XK_Escape);
        ASSERT_TRUE(eventually([&] { return !screen.findPopup("tarvik-mouse"); }));
        clickMain(window, main_entry::kMainTab);
    }
}

// On a real kernel (the real-kernel stage): the mouse a uhid device that the
// program finds through hidraw, a keyboard of the test's own made through
// uinput, recorded through the evdev capture, and the played keys read back
// from the program's own uinput device.
class RealKernelWindowTest : public MacroEndToEndTest {
  protected:
    RealKernelWindowTest() : MacroEndToEndTest(MouseLink::Uhid) {}

    void SetUp() override {
        MacroEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(keyboard.created()) << "no uinput keyboard";
        ASSERT_TRUE(eventually([&] { return ::access(keyboard.node().c_str(), R_OK) == 0; }, 5s));
    }

    // Whether the program has the node open.
    static bool opens(pid_t pid, const std::string& node) {
        std::error_code error;
        for (const auto& fd :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            if (fs::read_symlink(fd.path(), error) == node) {
                return true;
            }
        }
        return false;
    }

    // Made before the window starts: the program looks for keyboards at
    // start to choose the evdev capture.
    UinputKeyboard keyboard;
};

TEST_F(RealKernelWindowTest, AMacroRecordedFromAKeyboardPlaysOnAButtonPress) {
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const std::size_t macrosBefore = savedMacros().size();
    ASSERT_LT(macrosBefore, 12u);
    addMacro(window, "typed");

    // The evdev capture opens the keyboard at Record and takes its grab.
    clickAdvanced(window, advanced_entry::kRecord);
    ASSERT_TRUE(eventually([&] { return opens(shown->program->pid(), keyboard.node()); }, 10s))
        << "the recording did not open the keyboard";
    UniqueFd probe(::open(keyboard.node().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(probe);
    ASSERT_TRUE(eventually([&] { return grabbedByAnother(probe.get()); }, 5s))
        << "the recording did not grab the keyboard";
    keyboard.tap(KEY_A);
    std::this_thread::sleep_for(100ms);
    keyboard.tap(KEY_B);
    std::this_thread::sleep_for(300ms);  // the keys reach the window's thread
    clickAdvanced(window, advanced_entry::kRecord);
    EXPECT_TRUE(eventually([&] { return !grabbedByAnother(probe.get()); }, 10s))
        << "the keyboard stays grabbed";
    clickAdvanced(window, advanced_entry::kApplyRepeatCount);

    std::vector<MacroRecord> saved;
    ASSERT_TRUE(eventually([&] { return (saved = savedMacros()).size() == macrosBefore + 1; }))
        << "Macro_EN.dat does not hold the new macro";
    expectTypedAB(saved.back());

    ASSERT_TRUE(chooseMacroForButton2(window, static_cast<int>(macrosBefore)));
    const std::string own = inputNodeNamed(kOwnInputDeviceName);
    ASSERT_FALSE(own.empty()) << "the program has no uinput device";
    UniqueFd played(::open(own.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(played);
    mouse->send("release");  // the activation report
    std::this_thread::sleep_for(200ms);
    mouse->send("press 2");
    mouse->send("release");
    std::vector<std::pair<int, int>> keys;
    eventually(
        [&] {
            const auto more = keysReadFrom(played.get());
            keys.insert(keys.end(), more.begin(), more.end());
            return keys.size() >= 4;
        },
        10s);
    EXPECT_EQ(keys,
              (std::vector<std::pair<int, int>>{{KEY_A, 1}, {KEY_A, 0}, {KEY_B, 1}, {KEY_B, 0}}));
}

// The removal of the real device ends the window at once; started hidden, a
// mouse that arrives while the program waits is taken on, also when udev is
// still at work on its node.
TEST_F(RealKernelWindowTest, RemovalEndsTheWindowAndAnArrivalEndsTheWait) {
    {
        auto shown = showWindow(screen);
        ASSERT_TRUE(shown);
        std::this_thread::sleep_for(500ms);  // the window's start settles
        mouse->send("unplug");
        ASSERT_TRUE(mouse->waitForLine("unplugged"));
        // Told at once (about a second on an emulated CPU); ending the
        // toolkit takes longer there.
        EXPECT_TRUE(shown->program->waitForText("the mouse was removed", 5s))
            << "the removal was not seen at once: "
            << ::testing::PrintToString(shown->program->seen);
        EXPECT_EQ(shown->program->wait(10s), 1);
    }

    auto window = startWindow({}, {"--hidden"});
    ASSERT_TRUE(window->waitForText("Please plug-in", 30s)) << "the wait is not logged";
    mouse->send("plug");
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport, 20s))
        << "the mouse that came was not sent the configuration";
    mouse->send("unplug");
    ASSERT_TRUE(window->waitForText("the mouse was removed"));
    EXPECT_FALSE(window->wait(500ms)) << "the program ended with the unplug";
    mouse->send("plug");
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport, 20s))
        << "the mouse that came back was not sent the configuration";
    window->signal(SIGTERM);
    EXPECT_EQ(window->wait(20s), 0);
    EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
}

}  // namespace
}  // namespace tarvik
