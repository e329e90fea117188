// tarvik-mouse as a program against tarvik-virtual-mouse, on an X server of
// its own: the window appears under its title with the skin's outline, the
// configuration goes to the mouse, clicks (synthesised through XTest at the
// places the layout file gives) switch pages and write settings, the status
// line follows the driver's state, a second start only asks the first to
// show itself, and the program ends through the close sequence on a signal,
// or at once when the mouse is unplugged.
#include "tests/app/qt/window_end_to_end.h"

#include <fstream>

#include <X11/keysym.h>

#include "tests/support/wait_until.h"
#include "ui/skin/skin_roles.h"

namespace tarvik {
namespace {

TEST_F(WindowEndToEndTest, ShowsTheWindowSendsTheConfigurationAndClosesOnASignal) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop);
        auto window = startWindow();
        ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the first send step";
        const auto shown = screen.waitForViewable(kTitle);
        ASSERT_TRUE(shown && shown->viewable) << "no window titled " << kTitle;
        EXPECT_GT(shown->width, 100);
        EXPECT_GT(shown->height, 100);

        // A second start asks the first to show itself and ends.
        auto second = startWindow();
        EXPECT_EQ(second->wait(10s), 0);

        window->signal(stop);
        EXPECT_EQ(window->wait(10s), 0);
        EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
        const auto gone = screen.waitForViewable(kTitle, false);
        EXPECT_FALSE(gone && gone->viewable);
    }
}

// A stop request while a start-up message box shows (a malformed layout
// value) ends the program through the close sequence: the window never
// appears and the mouse is sent nothing.
TEST_F(WindowEndToEndTest, ASignalWhileAStartUpMessageShowsEndsTheProgram) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    // Entry 2 of the main layout with more fields than a value has.
    const fs::path layout = skins() / "INI_EN" / "skin_main_en.ini";
    std::string text = readFileBytes(layout).value_or("");
    const std::size_t entry = text.find("\n2=");
    ASSERT_NE(entry, std::string::npos);
    text.insert(text.find_first_of("\r\n", entry + 1), ",,,,");
    std::ofstream(layout, std::ios::binary) << text;

    auto window = startWindow();
    const auto box = screen.waitForViewable("tarvik-mouse");
    ASSERT_TRUE(box && box->viewable) << "no message box for the malformed value";
    window->signal(SIGTERM);
    EXPECT_EQ(window->wait(10s), 0);
    const auto shown = screen.find(kTitle);
    EXPECT_FALSE(shown && shown->viewable) << "the window appeared after the stop";
    EXPECT_FALSE(mouse->waitForText("feature", 1s)) << "a report reached the mouse";
}

// The most memory the process has held, in KiB, from /proc.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A hostile skin: a 130-byte progressive JPEG claiming 20000 x 20000 pixels
// as the main page's image, and DPI marks near the end of the 32-bit range.
// The window still comes up and paints, without gigabytes of memory.
TEST_F(WindowEndToEndTest, AHostileSkinNeitherEndsTheWindowNorBalloonsIt) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    std::string jpeg = readFileBytes(TARVIK_PROGRESSIVE_JPEG).value_or("");
    const std::size_t frame = jpeg.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos) << "no progressive frame header";
    for (const std::size_t at : {frame + 5, frame + 7}) {  // height, width: 20000
        jpeg[at] = static_cast<char>(0x4E);
        jpeg[at + 1] = static_cast<char>(0x20);
    }
    std::ofstream(skins() / skin_file::kMainNormal, std::ios::binary) << jpeg;

    const fs::path layout = skins() / "INI_EN" / "skin_main_en.ini";
    IniDocument main = IniDocument::parse(readFileBytes(layout).value_or(""));
    for (int mark = main_entry::kFirstDpiMark; mark < main_entry::kFirstDpiMark + 20; ++mark) {
        main.write("BUTTONPOS", std::to_string(mark), "dpi_mark,2147483000,2147483000,40,40,,");
    }
    ASSERT_TRUE(saveIniFile(layout, main));

    auto window = std::make_unique<Program>(
        std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                 "--virtual-mouse", socket()},
        xvfb.display(), pathToUtf8(runtime()),
        DisplayProgram::Environment{{"TARVIK_REPORT_FIRST_PAINT", "1"}});
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));
    ASSERT_TRUE(window->waitForLine("first paint", 20s)) << "the window never painted";
    const auto shown = screen.waitForViewable(kTitle);
    ASSERT_TRUE(shown && shown->viewable);
    // The old decoder held 2.4 GB here; a sanitizer build needs room of its own.
    EXPECT_LT(peakResidentKiB(window->pid()), 1024 * 1024);
    window->signal(SIGTERM);
    EXPECT_EQ(window->wait(10s), 0) << "the window ended in its close sequence";
}

// When the owner's lock cannot be made (its folder is taken by a file here),
// another owner may run unseen: no start runs as one.
TEST_F(WindowEndToEndTest, WithoutTheOwnersLockNoWindowStarts) {
    std::ofstream(runtime() / "tarvik") << "not a folder";
    for (int start = 0; start < 2; ++start) {
        auto window = startWindow();
        EXPECT_TRUE(window->waitForText("cannot tell whether a driver already runs"));
        EXPECT_EQ(window->wait(10s), 1);
    }
    EXPECT_FALSE(mouse->waitForText("feature", 1s)) << "a start acted as the owner";
}

TEST_F(WindowEndToEndTest, UnpluggingTheMouseClosesTheWindowAtOnce) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto window = startWindow();
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));
    ASSERT_TRUE(screen.waitForViewable(kTitle));

    mouse->send("unplug");
    EXPECT_EQ(window->wait(10s), 1);
    const auto gone = screen.waitForViewable(kTitle, false);
    EXPECT_FALSE(gone && gone->viewable);
}

TEST_F(WindowEndToEndTest, TheWindowTakesTheOutlineOfTheSkinsMask) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;

    const DecodedImage mask = skinImage(skin_file::kMainMask);
    ASSERT_FALSE(mask.empty());
    EXPECT_EQ(shown->window.width, mask.width);
    EXPECT_EQ(shown->window.height, mask.height);
    ASSERT_TRUE(screen.shaped(window));

    const SpanRegion expected = maskRegion(mask);
    std::vector<bool> inside(static_cast<std::size_t>(mask.width) *
                             static_cast<std::size_t>(mask.height));
    for (const XRectangle& rect : screen.boundingShape(window)) {
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                if (x >= 0 && y >= 0 && x < mask.width && y < mask.height) {
                    inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width) +
                           static_cast<std::size_t>(x)] = true;
                }
            }
        }
    }
    std::size_t outside = 0, wrong = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const bool shouldBe = expected.contains(x, y);
            outside += shouldBe ? 0 : 1;
            wrong += inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width) +
                            static_cast<std::size_t>(x)] != shouldBe
                         ? 1
                         : 0;
        }
    }
    EXPECT_GT(outside, 0u) << "the mask cuts nothing away: the test would show nothing";
    EXPECT_EQ(wrong, 0u) << "pixels whose inside/outside differs from the mask";
}

TEST_F(WindowEndToEndTest, ClickingTheTabsShowsTheAdvancedAndTheLightingPage) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const int width = shown->window.width, height = shown->window.height;

    const SkinLayouts layout = layouts();
    const DecodedImage mask = skinImage(skin_file::kMainMask);
    const DecodedImage mainPage = skinImage(skin_file::kMainNormal);
    const DecodedImage advancedPage = skinImage(skin_file::kAdvancedNormal);
    const DecodedImage lightingPage = skinImage(skin_file::kColourNormal);
    for (const DecodedImage* image : {&mask, &mainPage, &advancedPage, &lightingPage}) {
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, height);
    }
    const std::vector<Point> plain = plainPixels(layout, maskRegion(mask), width, height);

    // Waits until the window shows `page` where it differs from `other`.
    const auto waitForPage = [&](const DecodedImage& page, const DecodedImage& other) {
        PageMatch match;
        for (int i = 0; i < 100; ++i) {
            match = matchPage(screen.capture(window, 0, 0, width, height), page, other, plain);
            if (match.share > 0.98) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_GT(match.telling, 100u) << "the two pages hardly differ outside their entries";
        return match.share;
    };

    EXPECT_GT(waitForPage(mainPage, advancedPage), 0.98) << "the main page at start";
    const auto before =
        matchPage(screen.capture(window, 0, 0, width, height), advancedPage, mainPage, plain);
    EXPECT_LT(before.share, 0.1) << "the advanced page before its tab is clicked";

    const Point advanced = centreOf(layout.mainLayout[kAdvancedTab]);
    screen.click(window, advanced.x, advanced.y);
    EXPECT_GT(waitForPage(advancedPage, mainPage), 0.98) << "the advanced page";

    const Point lighting = centreOf(layout.mainLayout[kLightingTab]);
    screen.click(window, lighting.x, lighting.y);
    EXPECT_GT(waitForPage(lightingPage, advancedPage), 0.98) << "the lighting page";
}

// The frameless window has no system menu: a right click on its title area
// opens the window's own menu, whose About entry opens the About box.
TEST_F(WindowEndToEndTest, ARightClickOnTheTitleAreaOffersTheAboutBox) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    const DecodedImage mask = skinImage(skin_file::kMainMask);
    const std::vector<Point> plain =
        plainPixels(layouts(), maskRegion(mask), shown->window.width, shown->window.height);
    // The strip along the top, beside the logo and the tabs.
    const auto title = std::find_if(plain.begin(), plain.end(), [](const Point& p) {
        return p.y >= 10 && p.y < 50 && p.x > 200;
    });
    ASSERT_NE(title, plain.end()) << "no free spot in the title area";
    EXPECT_FALSE(screen.findPopup("tarvik-mouse")) << "a menu before the click";

    screen.click(window, title->x, title->y, 3);
    std::optional<Screen::Found> menu;
    for (int i = 0; i < 100 && !(menu = screen.findPopup("tarvik-mouse")); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(menu) << "no menu on a right click on the title area";
    EXPECT_GE(menu->height, 20) << "one item of the menu look";
    EXPECT_LT(menu->height, 2 * 20);
    screen.click(menu->window, menu->width / 2, menu->height / 2);

    const auto about = screen.waitForViewable("About KEL_GMouse");
    EXPECT_TRUE(about && about->viewable) << "no About box";

    // The box goes with the program.
    shown->program->signal(SIGTERM);
    EXPECT_EQ(shown->program->wait(10s), 0);
}

TEST_F(WindowEndToEndTest, ADpiValueChosenOnTheMainPageReachesTheMouseOnApply) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const SkinLayouts layout = layouts();

    // The shipped configuration 1 has level 0 current at value 1 (1200 DPI):
    // the first send step gave the mouse 07 09 00 90.
    const Point mark = centreOf(layout.mainLayout[kLevel0Value4]);
    screen.click(shown->window.window, mark.x, mark.y);
    const Point apply = centreOf(layout.mainLayout[kApply]);
    screen.click(shown->window.window, apply.x, apply.y);
    // Level 0, (value 4 + 8) x 16 with the LED nibble 0.
    EXPECT_TRUE(mouse->waitForLine("feature 07 09 00 C0 00 00 00 00 00"));
    EXPECT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the rest of the send step";
}

// The web-site button hands the build's address to the desktop's opener, here
// a stand-in in a system root of the test's own.
TEST_F(WindowEndToEndTest, TheWebSiteButtonOpensTheAddressWithTheDesktopsOpener) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    const fs::path root = folder.path() / "root";
    const fs::path opened = folder.path() / "opened";
    fs::create_directories(root / "usr" / "bin");
    const fs::path opener = root / "usr" / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << pathToUtf8(opened)
                          << ".part' && mv '" << pathToUtf8(opened) << ".part' '"
                          << pathToUtf8(opened) << "'\n";
    fs::permissions(opener, fs::perms::owner_all);

    auto window = startWindow({{"TARVIK_SYSTEM_ROOT", pathToUtf8(root)}});
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));
    const auto shown = screen.waitForViewable(kTitle);
    ASSERT_TRUE(shown && shown->viewable);
    const Point site = centreOf(layouts().mainLayout[main_entry::kWebSite]);
    screen.click(shown->window, site.x, site.y);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(opened); }, 10s)) << "the opener never ran";
    EXPECT_EQ(readFileBytes(opened).value_or(""), std::string(TARVIK_WEB_ADDRESS) + "\n");
    window->signal(SIGTERM);
    EXPECT_EQ(window->wait(10s), 0);
}

TEST_F(WindowEndToEndTest, TheStatusLineTurnsToWorkingWhenTheMouseReportsActivation) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const SkinEntry status = layouts().mainLayout[kStatusLine];
    const auto statusLine = [&] {
        return screen.capture(shown->window.window, status.x, status.y, status.width, status.height)
            .pixels;
    };

    // While the program waits for activation the button number blinks
    // (500 ms): gather both looks of the prompt. A look seen only once is a
    // moment before the first paint (a slow, sanitized build shows it), not
    // one of the prompt's.
    // The window painted the working state before the first send step; the
    // repaint that follows the step is given a moment.
    std::this_thread::sleep_for(1s);
    std::vector<std::pair<std::vector<std::uint32_t>, int>> looks;
    for (int i = 0; i < 40; ++i) {
        auto seen = statusLine();
        const auto known = std::find_if(looks.begin(), looks.end(),
                                        [&](const auto& look) { return look.first == seen; });
        if (known == looks.end()) {
            looks.emplace_back(std::move(seen), 1);
        } else {
            ++known->second;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::vector<std::uint32_t>> prompts;
    for (auto& [look, count] : looks) {
        if (count > 1) {
            prompts.push_back(std::move(look));
        }
    }
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.size(), 2u) << "the prompt's button number blinks";

    mouse->send("release");  // the activation report, 06 00
    std::vector<std::uint32_t> working;
    for (int i = 0; i < 100; ++i) {
        working = statusLine();
        if (std::find(prompts.begin(), prompts.end(), working) == prompts.end()) {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(std::find(prompts.begin(), prompts.end(), working), prompts.end())
        << "the status line still shows the prompt";
    // Working, nothing blinks any more.
    for (int i = 0; i < 15; ++i) {
        std::this_thread::sleep_for(100ms);
        ASSERT_EQ(statusLine(), working) << "the working status line changed again";
    }
}

// A settings file the user may not change: the mouse gets the configuration
// read from it all the same, and Apply still reaches the mouse. The window
// says once why changes are not kept, and its status line names that where a
// writable file shows the working text.
TEST_F(WindowEndToEndTest, AReadOnlySettingsFileStillConfiguresTheMouseAndTheWindowSaysSo) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    const SkinLayouts layout = layouts();
    const SkinEntry status = layout.mainLayout[kStatusLine];
    // The status line once the driver works, after it has had time to settle.
    const auto workingLook = [&](Window window) {
        mouse->send("release");  // the activation report, 06 00
        std::this_thread::sleep_for(1500ms);
        return screen.capture(window, status.x, status.y, status.width, status.height).pixels;
    };

    std::vector<std::uint32_t> writableLook;
    {
        auto shown = showWindow(screen);
        ASSERT_TRUE(shown);
        writableLook = workingLook(shown->window.window);
        EXPECT_FALSE(screen.findShown("tarvik-mouse")) << "a message with nothing wrong";
        shown->program->signal(SIGTERM);
        ASSERT_EQ(shown->program->wait(10s), 0);
        ASSERT_TRUE(mouse->waitForLine(kShutdownReport));
    }

    const fs::path settings = folder.path() / "config.ini";
    const auto before = readFileBytes(settings);
    fs::permissions(settings, fs::perms::owner_read, fs::perm_options::replace);
    auto shown = showWindow(screen);  // fails without the first send step
    ASSERT_TRUE(shown);
    const auto box = screen.waitForShown("tarvik-mouse");
    ASSERT_TRUE(box) << "no message about the settings file";
    const std::vector<std::uint32_t> readOnlyLook = workingLook(shown->window.window);
    EXPECT_FALSE(readOnlyLook.empty());
    EXPECT_NE(readOnlyLook, writableLook) << "the status line claims all is well";

    // The message goes with Enter; Apply then configures the mouse again and
    // tells nothing twice.
    XSetInputFocus(screen.display(), box->window, RevertToParent, CurrentTime);
    const KeyCode enter = XKeysymToKeycode(screen.display(), XK_Return);
    XTestFakeKeyEvent(screen.display(), enter, True, CurrentTime);
    XTestFakeKeyEvent(screen.display(), enter, False, CurrentTime);
    XSync(screen.display(), False);
    ASSERT_FALSE(screen.waitForShown("tarvik-mouse", false)) << "the message stayed";
    const Point apply = centreOf(layout.mainLayout[kApply]);
    screen.click(shown->window.window, apply.x, apply.y);
    EXPECT_TRUE(mouse->waitForLine(kFireTimeReport)) << "Apply did not reach the mouse";
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(screen.findShown("tarvik-mouse")) << "told a second time";
    EXPECT_EQ(readFileBytes(settings), before);

    shown->program->signal(SIGTERM);
    EXPECT_EQ(shown->program->wait(10s), 0);
    fs::permissions(settings, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(WindowEndToEndTest, ASecondStartBringsBackAnUnmappedWindow) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);

    screen.unmap(shown->window.window);
    const auto hidden = screen.waitForViewable(kTitle, false);
    ASSERT_TRUE(hidden);
    ASSERT_FALSE(hidden->viewable);

    auto second = startWindow();
    EXPECT_EQ(second->wait(10s), 0);
    const auto back = screen.waitForViewable(kTitle);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->viewable) << "the first window did not come back";
}

// logind's sleep signals, on a bus of the test's own that the program is told
// to watch: only the return from sleep sends the configuration again.
TEST_F(WindowEndToEndTest, TheConfigurationIsSentAgainOnlyAfterSleep) {
    constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
    constexpr const char* kBusSend = "/usr/bin/dbus-send";
    if (::access(kBusDaemon, X_OK) != 0 || ::access(kBusSend, X_OK) != 0) {
        GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
    }
    ChildProcess bus({kBusDaemon, "--session", "--nofork", "--print-address=1"});
    const auto address = bus.nextLine(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(address && !address->empty()) << "the bus did not start";

    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto shown = showWindow(screen, *address);
    ASSERT_TRUE(shown);

    const auto prepareForSleep = [&](bool start) {
        ChildProcess send({kBusSend, "--bus=" + *address, "--type=signal",
                           "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager.PrepareForSleep",
                           start ? "boolean:true" : "boolean:false"});
        EXPECT_EQ(send.waitFor(10s), 0);
    };
    prepareForSleep(true);
    prepareForSleep(false);
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "no send step after the return";
    // Had the announcement of sleep sent it too, a second one would follow.
    EXPECT_FALSE(mouse->waitForLine(kFireTimeReport, 1s)) << "a send step on going to sleep";

    prepareForSleep(false);
    EXPECT_TRUE(mouse->waitForLine(kFireTimeReport)) << "each return sends it again";
    bus.signal(SIGTERM);
}

// Polls `condition` until it holds or the timeout passes (generous: a
// sanitized build under load is slow to map, dock and paint).
TEST_F(WindowOnADesktopTest, ClosedToTheTrayTheIconDocksAndItsMenuShowsTheWindowAgain) {
    startDesktop(true);
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    EXPECT_EQ(dockedIcon(), 0u) << "an icon while the window is shown";

    clickEntry(window, kCloseToTray);
    ASSERT_TRUE(eventually([&] { return !viewable(window); })) << "the window is still shown";
    EXPECT_NE(screen.wmState(window), std::optional<long>(IconicState))
        << "minimised instead of hidden, though a tray host is there";
    Window icon = 0;
    ASSERT_TRUE(eventually([&] { return (icon = dockedIcon()) != 0; }))
        << "no icon docked in the tray host";

    // The icon's menu: a right click opens it, its first entry shows the window.
    const std::optional<Screen::Found> menu = openTrayMenu(screen, icon);
    ASSERT_TRUE(menu) << "no menu on a right click on the icon";
    // "Show Window" is the first of its six entries: in the top twelfth.
    screen.click(menu->window, menu->width / 2, menu->height / 12);

    EXPECT_TRUE(eventually([&] { return viewable(window); })) << "the window did not come back";
    EXPECT_TRUE(eventually([&] { return dockedIcon() == 0; }))
        << "the icon stays docked though the window is shown";
    EXPECT_FALSE(shown->program->wait(0ms)) << "the program ended";
}

// Minimising, and closing to the tray where no tray host holds the icon,
// iconify the window; a second start of the program brings it back.
TEST_F(WindowOnADesktopTest, MinimisedTheWindowIsIconicUntilASecondStart) {
    struct Case {
        std::size_t entry;
        bool trayHost;
    };
    for (const Case& c : {Case{kMinimise, true}, Case{kCloseToTray, false}}) {
        SCOPED_TRACE(c.entry);
        // A fresh X server for each case: the desktop ends with it.
        XvfbServer server{"1280x1024x24"};
        ASSERT_FALSE(server.display().empty());
        Screen own(server.display());
        ASSERT_TRUE(own.open());
        Desktop desk(own, server.display(), folder.path() / "home", c.trayHost);
        ASSERT_TRUE(desk.ready());
        auto window = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                     "--virtual-mouse", socket()},
            server.display(), pathToUtf8(runtime()));
        ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the first send step";
        const auto found = own.waitForViewable(kTitle);
        ASSERT_TRUE(found && found->viewable);
        const Point at = centreOf(layouts().mainLayout[c.entry]);
        own.click(found->window, at.x, at.y);

        EXPECT_TRUE(eventually([&] { return own.wmState(found->window) == IconicState; }))
            << "the window is not iconic";
        const auto hidden = own.waitForViewable(kTitle, false);
        EXPECT_FALSE(hidden && hidden->viewable);

        auto second = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                     "--virtual-mouse", socket()},
            server.display(), pathToUtf8(runtime()));
        EXPECT_EQ(second->wait(20s), 0);
        EXPECT_TRUE(eventually([&] { return own.wmState(found->window) == NormalState; }))
            << "the second start did not bring the window back";
        const auto back = own.waitForViewable(kTitle);
        EXPECT_TRUE(back && back->viewable);

        window->signal(SIGTERM);
        EXPECT_EQ(window->wait(20s), 0);
        EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
    }
}

// Without a window manager or tray host the window cannot go to the tray: it
// asks to be minimised (ICCCM's WM_CHANGE_STATE to iconic) and stays mapped.
TEST_F(WindowEndToEndTest, WithoutATrayHostClosingToTheTrayMinimisesInstead) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    auto shown = showWindow(screen);
    ASSERT_TRUE(shown);
    const Window window = shown->window.window;
    Display* display = screen.display();
    // Qt sends the request to the root window for StructureNotify (and
    // SubstructureRedirect, a window manager's); SubstructureNotify shows an
    // unmap of the window.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    const Point at = centreOf(layouts().mainLayout[kCloseToTray]);
    screen.click(window, at.x, at.y);

    const Atom changeState = XInternAtom(display, "WM_CHANGE_STATE", False);
    bool askedToIconify = false, unmapped = false;
    const auto readEvents = [&] {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            askedToIconify |= event.type == ClientMessage && event.xclient.window == window &&
                              event.xclient.message_type == changeState &&
                              event.xclient.data.l[0] == IconicState;
            unmapped |= event.type == UnmapNotify && event.xunmap.window == window;
        }
        return askedToIconify;
    };
    EXPECT_TRUE(eventually(readEvents)) << "the window did not ask to be minimised";
    EXPECT_FALSE(unmapped) << "hidden with no tray icon to bring it back";
    const auto still = screen.find(kTitle);
    EXPECT_TRUE(still && still->viewable);
}

// Started hidden (at login), the window goes to the tray once the first
// configuration is sent, or is minimised where no tray host holds the icon.
TEST_F(WindowOnADesktopTest, StartedHiddenTheWindowWaitsInTheTrayOrMinimised) {
    for (const bool trayHost : {true, false}) {
        SCOPED_TRACE(trayHost ? "tray host" : "no tray host");
        XvfbServer server{"1280x1024x24"};
        ASSERT_FALSE(server.display().empty());
        Screen own(server.display());
        ASSERT_TRUE(own.open());
        Desktop desk(own, server.display(), folder.path() / "home", trayHost);
        ASSERT_TRUE(desk.ready());
        const fs::path config = folder.path() / "config";
        auto window = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                     "--virtual-mouse", socket(), "--hidden"},
            server.display(), pathToUtf8(runtime()),
            DisplayProgram::Environment{{"XDG_CONFIG_HOME", pathToUtf8(config)}});
        ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the first send step";
        if (trayHost) {
            Window icon = 0;
            const auto docked = [&] {
                const Window panel = own.findClass("trayer");
                return panel && (icon = own.findEmbedded(panel)) != 0;
            };
            ASSERT_TRUE(eventually(docked)) << "no icon docked in the tray host";
            EXPECT_FALSE(own.findShown(kTitle)) << "the window shows";

            // The menu's last entry, "Start with the desktop", writes the
            // autostart entry that starts the program hidden.
            const std::optional<Screen::Found> menu = openTrayMenu(own, icon);
            ASSERT_TRUE(menu) << "no menu on a right click on the icon";
            own.click(menu->window, menu->width / 2, menu->height * 7 / 8);
            const fs::path entry =
                config / "autostart" / "io.github.tarvik_mouse.TarvikMouse.desktop";
            EXPECT_TRUE(eventually([&] { return fs::exists(entry); })) << "no autostart entry";
        } else {
            std::optional<Screen::Found> found;
            ASSERT_TRUE(eventually([&] { return (found = own.find(kTitle)).has_value(); }));
            EXPECT_TRUE(eventually([&] { return own.wmState(found->window) == IconicState; }))
                << "the window is not minimised";
        }
        window->signal(SIGTERM);
        EXPECT_EQ(window->wait(20s), 0);
        EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
    }
}

// Started hidden before the mouse is there, the program waits without a
// message, takes the mouse on when it comes, and after an unplug waits for it
// again instead of ending.
TEST_F(WindowEndToEndTest, StartedHiddenItWaitsForTheMouseAndForItsReturn) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    mouse->send("quit");
    ASSERT_EQ(mouse->wait(10s), 0);
    mouse.reset();
    auto window = std::make_unique<Program>(
        std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                 "--virtual-mouse", socket(), "--hidden"},
        xvfb.display(), pathToUtf8(runtime()));
    ASSERT_TRUE(window->waitForText("Please plug-in")) << "the wait is not logged";
    EXPECT_FALSE(window->wait(500ms)) << "the program ended without the mouse";
    // No window manager and no tray here: the window is minimised (and stays
    // mapped); a message box would carry the program's name as its title.
    EXPECT_FALSE(screen.findShown("tarvik-mouse")) << "a message box shows";

    const auto plugIn = [&] {
        mouse = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_VIRTUAL_MOUSE_PROGRAM, socket()}, xvfb.display(),
            pathToUtf8(runtime()));
        return mouse->waitForLine(kFireTimeReport);
    };
    ASSERT_TRUE(plugIn()) << "the mouse that came was not sent the configuration";
    mouse->send("unplug");
    ASSERT_TRUE(window->waitForText("the mouse was removed"));
    mouse->send("quit");
    ASSERT_EQ(mouse->wait(10s), 0);
    EXPECT_FALSE(window->wait(500ms)) << "the program ended with the unplug";
    ASSERT_TRUE(plugIn()) << "the mouse that came back was not sent the configuration";

    window->signal(SIGTERM);
    EXPECT_EQ(window->wait(20s), 0);
    EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
}

}  // namespace
}  // namespace tarvik
