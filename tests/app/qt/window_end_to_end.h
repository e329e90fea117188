// The fixture of the window's end-to-end tests: tarvik-mouse as a program
// against tarvik-virtual-mouse, on an X server of its own (optionally with a
// window manager and a tray host), driven through XTest at the places the
// layout files give, and looked at through the X server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_decoder.h"
#include "storage/profile_file.h"
#include "tests/support/display_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/window_shape.h"

// X11 last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace tarvik {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Program = DisplayProgram;

// The top-level windows of the X server, looked up by their title.
class Screen {
  public:
    explicit Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        // Windows come and go while the tree is walked (a popup closing
        // between XQueryTree and a look at it): such a look finds nothing
        // rather than ending the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return display_ != nullptr; }

    struct Found {
        Window window = 0;
        int width = 0, height = 0;
        bool viewable = false;
    };
    std::optional<Found> find(const std::string& title) {
        XSync(display_, False);
        return findBelow(DefaultRootWindow(display_), title);
    }
    // A shown window with the title, passing over hidden ones that share it
    // (the toolkit's own unmapped window carries the program's name).
    std::optional<Found> findShown(const std::string& title) {
        XSync(display_, False);
        return findBelow(DefaultRootWindow(display_), title, true);
    }
    std::optional<Found> waitForShown(const std::string& title, bool present = true) {
        for (int i = 0; i < 200; ++i) {
            if (findShown(title).has_value() == present) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return findShown(title);
    }
    // Polls until a viewable window with the title shows (or none does).
    std::optional<Found> waitForViewable(const std::string& title, bool present = true) {
        for (int i = 0; i < 200; ++i) {
            const auto found = find(title);
            if ((found && found->viewable) == present) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        }
        return find(title);
    }

    // A click at a point of the window (left button unless told), as the
    // pointer and button of the X server see it.
    void click(Window window, int x, int y, unsigned int button = 1) {
        moveTo(window, x, y);
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XSync(display_, False);
    }
    void moveTo(Window window, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
        XSync(display_, False);
    }
    bool hasXTest() {
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    // The window's pixels as 0xRRGGBB, row by row.
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        std::uint32_t at(int x, int y) const {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
        }
    };
    // Read from the screen (the root window), which takes any part of the
    // window that lies inside it; a window's own image needs it all there.
    Picture capture(Window window, int x, int y, int width, int height) {
        Picture picture{width, height, {}};
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &x, &y, &child);
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) {
            return Picture{};
        }
        picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                picture.pixels.push_back(
                    static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
            }
        }
        XDestroyImage(image);
        return picture;
    }

    // Whether the X server cuts the window to a shape, and the shape's pixels.
    std::vector<XRectangle> boundingShape(Window window) {
        int count = 0, ordering = 0;
        XRectangle* rectangles =
            XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
        std::vector<XRectangle> result(rectangles, rectangles + (rectangles ? count : 0));
        if (rectangles) {
            XFree(rectangles);
        }
        return result;
    }
    bool shaped(Window window) {
        Bool bounding = False, clip = False;
        int bx = 0, by = 0, cx = 0, cy = 0;
        unsigned int bw = 0, bh = 0, cw = 0, ch = 0;
        XShapeQueryExtents(display_, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw,
                           &ch);
        return bounding;
    }

    void unmap(Window window) {
        XUnmapWindow(display_, window);
        XSync(display_, False);
    }

    // The client that owns a selection (a window manager's WM_S0, a tray
    // host's _NET_SYSTEM_TRAY_S0), or 0.
    Window selectionOwner(const char* selection) {
        return XGetSelectionOwner(display_, XInternAtom(display_, selection, False));
    }

    // The ICCCM state a window manager gave the window (NormalState,
    // IconicState), or nothing while it gives none.
    std::optional<long> wmState(Window window) {
        const Atom wmStateAtom = XInternAtom(display_, "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<long> state;
        if (XGetWindowProperty(display_, window, wmStateAtom, 0, 2, False, wmStateAtom, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 32 && count >= 1) {
            state = reinterpret_cast<long*>(data)[0];
        }
        if (data) {
            XFree(data);
        }
        return state;
    }

    // A top-level window of a client, by the class name in its WM_CLASS.
    Window findClass(const std::string& className) {
        XSync(display_, False);
        return firstBelow(DefaultRootWindow(display_), [&](Window window) {
            XClassHint hint{};
            if (!XGetClassHint(display_, window, &hint)) {
                return false;
            }
            const bool match = hint.res_class && className == hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
            return match;
        });
    }

    // A viewable window below `host` that another client embedded there
    // (XEmbed, as a tray host docks an icon): it carries _XEMBED_INFO.
    Window findEmbedded(Window host) {
        XSync(display_, False);
        const Atom xembed = XInternAtom(display_, "_XEMBED_INFO", False);
        return firstBelow(host, [&](Window window) {
            int count = 0;
            Atom* properties = XListProperties(display_, window, &count);
            const bool embedded = properties && std::find(properties, properties + count, xembed) !=
                                                    properties + count;
            if (properties) {
                XFree(properties);
            }
            XWindowAttributes attributes;
            return embedded && XGetWindowAttributes(display_, window, &attributes) &&
                   attributes.map_state == IsViewable;
        });
    }

    // A shown popup of a client (a menu): a viewable override-redirect
    // top-level window with the client's class name.
    std::optional<Found> findPopup(const std::string& className) {
        XSync(display_, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            return std::nullopt;
        }
        std::optional<Found> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            XClassHint hint{};
            if (!XGetWindowAttributes(display_, children[i], &attributes) ||
                !attributes.override_redirect || attributes.map_state != IsViewable ||
                !XGetClassHint(display_, children[i], &hint)) {
                continue;
            }
            if (hint.res_class && className == hint.res_class) {
                found = Found{children[i], attributes.width, attributes.height, true};
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    Display* display() { return display_; }

  private:
    template <typename Match>
    Window firstBelow(Window window, const Match& match) {
        if (match(window)) {
            return window;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) {
            return 0;
        }
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = firstBelow(children[i], match);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    std::optional<Found> findBelow(Window window, const std::string& title,
                                   bool shownOnly = false) {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name) {
            const bool match = title == name;
            XFree(name);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(display_, window, &attributes) &&
                (!shownOnly || attributes.map_state == IsViewable)) {
                return Found{window, attributes.width, attributes.height,
                             attributes.map_state == IsViewable};
            }
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) {
            return std::nullopt;
        }
        std::optional<Found> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = findBelow(children[i], title, shownOnly);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    Display* display_;
};

// The menu of the program's tray icon, opened by a right click on it. A
// click that comes while the icon is still being embedded is lost: clicked
// again until the menu opens.
inline std::optional<Screen::Found> openTrayMenu(Screen& screen, Window icon) {
    XWindowAttributes size;
    if (!XGetWindowAttributes(screen.display(), icon, &size)) {
        return std::nullopt;
    }
    std::optional<Screen::Found> menu;
    for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
        screen.click(icon, size.width / 2, size.height / 2, 3);
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!(menu = screen.findPopup("tarvik-mouse")) &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
    }
    return menu;
}

constexpr const char* kTitle = "TARVIK GAMING MOUSE";
// The last report of the send step and the shutdown report of the close
// sequence, as the virtual mouse prints them.
constexpr const char* kFireTimeReport = "feature 07 12 06 00 00 00 00 00 00";
constexpr const char* kShutdownReport = "feature 07 20 00 00 00 00 00 00 00";

// Entries of the main layout, by what the program makes of them.
constexpr std::size_t kStatusLine = 1;
constexpr std::size_t kApply = 3;
constexpr std::size_t kAdvancedTab = 10;
constexpr std::size_t kLightingTab = 11;
constexpr std::size_t kMinimise = 12;
constexpr std::size_t kCloseToTray = 13;
// The mark of DPI value 4 (2400) on the slider of level 0.
constexpr std::size_t kLevel0Value4 = 64;

// How the virtual mouse reaches the program: at a socket of the test's own,
// or as a real kernel HID device through /dev/uhid, found by the program's
// hidraw backend (the real-kernel stage only: it needs a writable /dev/uhid).
enum class MouseLink { Socket, Uhid };

class WindowEndToEndTest : public ::testing::Test {
  protected:
    // The X server's screen, WIDTHxHEIGHTxDEPTH.
    explicit WindowEndToEndTest(const char* screen = "1280x1024x24",
                                MouseLink link = MouseLink::Socket)
        : xvfb(screen), link_(link) {}

    void SetUp() override {
        if (link_ == MouseLink::Uhid && std::getenv("TARVIK_REAL_KERNEL") == nullptr) {
            GTEST_SKIP() << "runs in the real-kernel stage only (TARVIK_REAL_KERNEL)";
        }
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_FALSE(xvfb.display().empty());
        // The shipped files, in a folder of the test's own: the program
        // writes its settings beside them.
        const fs::path shipped = TARVIK_RUNTIME_FOLDER;
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat"}) {
            fs::copy_file(shipped / file, folder.path() / file);
        }
        fs::copy(shipped / "skins", folder.path() / "skins", fs::copy_options::recursive);
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
        if (link_ == MouseLink::Uhid) {
            plugUhidMouse();
            return;
        }
        mouse = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_VIRTUAL_MOUSE_PROGRAM, socket()}, xvfb.display(),
            pathToUtf8(runtime()));
        for (int i = 0; i < 5000 && !fs::exists(socket()); ++i) {
            ::usleep(1000);
        }
    }
    // The uhid mouse made afresh (it is gone once `mouse` quits).
    void plugUhidMouse() {
        mouse = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_VIRTUAL_MOUSE_PROGRAM, "--uhid"}, xvfb.display(),
            pathToUtf8(runtime()));
        ASSERT_TRUE(mouse->waitForLine("plugged")) << "no uhid mouse";
    }
    void TearDown() override {
        if (mouse) {
            mouse->send("quit");
            EXPECT_EQ(mouse->wait(10s), 0);
        }
    }

    fs::path runtime() const { return folder.path() / "run"; }
    std::string socket() const { return pathToUtf8(folder.path() / "mouse.sock"); }
    std::unique_ptr<Program> startWindow(const std::string& sleepSignalBus = {}) {
        return startWindow(
            sleepSignalBus.empty()
                ? DisplayProgram::Environment{}
                : DisplayProgram::Environment{{"TARVIK_SLEEP_SIGNAL_BUS", sleepSignalBus}});
    }
    std::unique_ptr<Program> startWindow(DisplayProgram::Environment environment,
                                         const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path())};
        if (link_ == MouseLink::Socket) {
            args.insert(args.end(), {"--virtual-mouse", socket()});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<Program>(std::move(args), xvfb.display(), pathToUtf8(runtime()),
                                         std::move(environment));
    }

    // The window started, its first configuration sent, shown on the screen.
    struct Shown {
        std::unique_ptr<Program> program;
        Screen::Found window;
    };
    std::optional<Shown> showWindow(Screen& screen, const std::string& sleepSignalBus = {}) {
        Shown shown{startWindow(sleepSignalBus), {}};
        if (!mouse->waitForLine(kFireTimeReport)) {
            ADD_FAILURE() << "no first send step";
            return std::nullopt;
        }
        const auto found = screen.waitForViewable(kTitle);
        if (!found || !found->viewable) {
            ADD_FAILURE() << "no window titled " << kTitle;
            return std::nullopt;
        }
        shown.window = *found;
        return shown;
    }

    fs::path skins() const { return folder.path() / "skins"; }
    DecodedImage skinImage(std::string_view name) const {
        return LoadSkinImage(*decoder, skins(), name);
    }
    // The English layouts the program loads (the shipped settings choose English).
    SkinLayouts layouts() const {
        struct Messages final : SkinMessageSink {
            void showSkinMessage(std::string_view text) override { ADD_FAILURE() << text; }
        } messages;
        SkinLayouts loaded;
        EXPECT_EQ(LoadMainLayout(skins(), UiLanguage::English, loaded, messages),
                  LayoutLoad::Loaded);
        EXPECT_EQ(LoadColourLayout(skins(), UiLanguage::English, loaded, messages),
                  LayoutLoad::Loaded);
        EXPECT_EQ(LoadAdvancedLayout(skins(), UiLanguage::English, loaded, messages),
                  LayoutLoad::Loaded);
        return loaded;
    }

    // Wide enough for the whole window (the skin is 1040 pixels wide).
    XvfbServer xvfb;
    TempFolder folder;
    std::unique_ptr<Program> mouse;
    std::unique_ptr<ImageDecoder> decoder = createImageDecoder();

  private:
    MouseLink link_;
};

struct Point {
    int x = 0, y = 0;
};
inline Point centreOf(const SkinEntry& entry) {
    return {entry.x + entry.width / 2, entry.y + entry.height / 2};
}

inline bool closeColours(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (const int shift : {0, 8, 16}) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(difference) > tolerance) {
            return false;
        }
    }
    return true;
}

// The pixels of the window that no layout entry or child control covers
// (with a margin for texts and looks drawn at an entry's edge): there the
// window shows the current page's plain image.
inline std::vector<Point> plainPixels(const SkinLayouts& layouts, const SpanRegion& shape,
                                      int width, int height) {
    std::vector<bool> covered(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto cover = [&](int x, int y, int w, int h) {
        constexpr int kMargin = 2;
        for (int row = std::max(0, y - kMargin); row < std::min(height, y + h + kMargin); ++row) {
            for (int column = std::max(0, x - kMargin); column < std::min(width, x + w + kMargin);
                 ++column) {
                covered[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(column)] = true;
            }
        }
    };
    const auto coverAll = [&](const auto& layout) {
        for (const SkinEntry& entry : layout) {
            cover(entry.x, entry.y, entry.width, entry.height);
        }
    };
    coverAll(layouts.mainLayout);
    coverAll(layouts.colourLayout);
    coverAll(layouts.advancedLayout);
    for (const ControlRect& rect :
         {layouts.advancedControlRects.countBoxRect, layouts.advancedControlRects.nameBoxRect,
          layouts.advancedControlRects.macroListRect, layouts.advancedControlRects.eventListRect}) {
        cover(rect.x, rect.y, rect.width, rect.height);
    }
    std::vector<Point> plain;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (shape.contains(x, y) &&
                !covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)]) {
                plain.push_back({x, y});
            }
        }
    }
    return plain;
}

// Of the pixels where two page images clearly differ, the share that the
// window shows as in `page`: near 1 when that page is shown, near 0 when
// the other one is.
struct PageMatch {
    std::size_t telling = 0;  // pixels that tell the two pages apart
    double share = 0;
};
inline PageMatch matchPage(const Screen::Picture& picture, const DecodedImage& page,
                           const DecodedImage& other, const std::vector<Point>& plain) {
    PageMatch match;
    std::size_t same = 0;
    for (const Point& p : plain) {
        const std::uint32_t expected = page.pixel(p.x, p.y) & 0xFFFFFF;
        if (closeColours(expected, other.pixel(p.x, p.y) & 0xFFFFFF, 40)) {
            continue;
        }
        ++match.telling;
        same += closeColours(picture.at(p.x, p.y), expected, 8) ? 1 : 0;
    }
    match.share =
        match.telling ? static_cast<double>(same) / static_cast<double>(match.telling) : 0;
    return match;
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A desktop on the test's X server: openbox as window manager and, when
// asked, trayer as the tray host. Ready once each owns its selection.
class Desktop {
  public:
    static constexpr const char* kWindowManager = "/usr/bin/openbox";
    static constexpr const char* kTrayHost = "/usr/bin/trayer";

    static bool installed() {
        return ::access(kWindowManager, X_OK) == 0 && ::access(kTrayHost, X_OK) == 0;
    }

    Desktop(Screen& screen, const std::string& display, const fs::path& home, bool withTray)
        : windowManager_(start({kWindowManager, "--sm-disable"}, display, home)) {
        ready_ = eventually([&] { return screen.selectionOwner("WM_S0") != 0; });
        if (ready_ && withTray) {
            trayHost_ = start({kTrayHost, "--edge", "bottom", "--align", "right", "--height", "32",
                               "--widthtype", "request"},
                              display, home);
            ready_ = eventually([&] { return screen.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; });
        }
    }

    bool ready() const { return ready_; }

  private:
    static std::unique_ptr<ChildProcess> start(std::vector<std::string> args,
                                               const std::string& display, const fs::path& home) {
        fs::create_directories(home);
        const std::string homePath = pathToUtf8(home);
        return std::make_unique<ChildProcess>(std::move(args), [display, homePath] {
            ::setenv("DISPLAY", display.c_str(), 1);
            // Nothing of the user's own desktop set-up, and nothing written there.
            ::setenv("HOME", homePath.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (homePath + "/.cache").c_str(), 1);
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        });
    }

    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<ChildProcess> trayHost_;
    bool ready_ = false;
};

// The window under a real window manager, with or without a tray host.
class WindowOnADesktopTest : public WindowEndToEndTest {
  protected:
    void SetUp() override {
        WindowEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!Desktop::installed()) {
            GTEST_SKIP() << "openbox or trayer is not installed (scripts/setup-debian.sh)";
        }
        ASSERT_TRUE(screen.open());
        if (!screen.hasXTest()) {
            GTEST_SKIP() << "the X server has no XTest";
        }
    }

    // Starts the desktop; with a tray host when asked.
    void startDesktop(bool withTray) {
        desktop =
            std::make_unique<Desktop>(screen, xvfb.display(), folder.path() / "home", withTray);
        ASSERT_TRUE(desktop->ready()) << "openbox or trayer did not take its selection";
    }

    void clickEntry(Window window, std::size_t entry) {
        const Point at = centreOf(layouts().mainLayout[entry]);
        screen.click(window, at.x, at.y);
    }

    // The program's icon docked in the tray host's panel, or 0.
    Window dockedIcon() {
        const Window panel = screen.findClass("trayer");
        return panel ? screen.findEmbedded(panel) : 0;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(screen.display(), window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    Screen screen{xvfb.display()};
    std::unique_ptr<Desktop> desktop;
};

}  // namespace tarvik
