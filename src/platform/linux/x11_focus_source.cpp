// The program in front on X11: the window manager names the active window in
// the root window's _NET_ACTIVE_WINDOW; its _NET_WM_PID leads to the
// executable (/proc/PID/exe), its WM_CLASS gives the class. Its own display
// connection and thread, woken through an eventfd to stop.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/unique_fd.h"
#include "platform/system.h"

namespace tarvik {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// A window that vanished between two requests is no fault here.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

std::string executableOf(std::uint32_t pid) {
    if (pid == 0) {
        return {};
    }
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", error);
    if (!error && !exe.empty()) {
        // A replaced executable reads "name (deleted)".
        std::string name = exe.filename().string();
        constexpr std::string_view kDeleted = " (deleted)";
        if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
            name.resize(name.size() - kDeleted.size());
        }
        return name;
    }
    // Another user's process: its name at least.
    std::ifstream comm(proc / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class X11FocusSource final : public FocusSource {
  public:
    explicit X11FocusSource(DisplayHandle display) : display_(std::move(display)) {
        activeWindow_ = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
        wmPid_ = XInternAtom(display_.get(), "_NET_WM_PID", False);
    }
    ~X11FocusSource() override { stop(); }

    bool start(Listener listener) override {
        if (thread_.joinable()) {
            return false;
        }
        wake_ = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_) {
            return false;
        }
        listener_ = std::move(listener);
        XSelectInput(display_.get(), DefaultRootWindow(display_.get()), PropertyChangeMask);
        XFlush(display_.get());
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override {
        if (!thread_.joinable()) {
            return;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_.get(), &one, sizeof one);
        thread_.join();
    }

    std::string_view kind() const override { return "X11"; }
    std::uint32_t ownProcessId() const override { return static_cast<std::uint32_t>(getpid()); }

  private:
    void run() {
        Display* display = display_.get();
        report();
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        for (;;) {
            bool changed = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                changed = changed ||
                          (event.type == PropertyNotify && event.xproperty.atom == activeWindow_);
            }
            if (changed) {
                // Its replies may have brought further events into Xlib's
                // queue, where poll() would not see them.
                report();
                continue;
            }
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                return;
            }
            if (fds[0].revents & (POLLERR | POLLHUP)) {
                return;
            }
        }
    }

    // The window a property of `window` names (_NET_ACTIVE_WINDOW), or a
    // number (_NET_WM_PID); 0 when it has none.
    unsigned long cardinalProperty(Window window, Atom property, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(display_.get(), window, property, 0, 1, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1) {
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data) {
            XFree(data);
        }
        return value;
    }

    void report() {
        Display* display = display_.get();
        const auto oldHandler = XSetErrorHandler(ignoreXErrors);
        const Window window =
            cardinalProperty(DefaultRootWindow(display), activeWindow_, XA_WINDOW);
        FocusedProgram program;
        if (window != None) {
            program.processId =
                static_cast<std::uint32_t>(cardinalProperty(window, wmPid_, XA_CARDINAL));
            XClassHint hint{};
            if (XGetClassHint(display, window, &hint)) {
                if (hint.res_class) {
                    program.windowClass = hint.res_class;
                    XFree(hint.res_class);
                }
                if (hint.res_name) {
                    XFree(hint.res_name);
                }
            }
            program.executable = executableOf(program.processId);
        }
        XSync(display, False);
        XSetErrorHandler(oldHandler);
        listener_(program);
    }

    DisplayHandle display_;
    Atom activeWindow_ = None;
    Atom wmPid_ = None;
    UniqueFd wake_;
    Listener listener_;
    std::thread thread_;
};

// Says plainly that the program in front cannot be learnt here.
class NoFocusSource final : public FocusSource {
  public:
    bool start(Listener) override { return false; }
    void stop() override {}
    std::string_view kind() const override { return {}; }
    std::uint32_t ownProcessId() const override { return static_cast<std::uint32_t>(getpid()); }
};

// Whether the window manager keeps _NET_ACTIVE_WINDOW (it lists it in
// _NET_SUPPORTED); without one, nothing would ever be reported.
bool windowManagerNamesActiveWindow(Display* display) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == active;
        }
    }
    if (data) {
        XFree(data);
    }
    return found;
}

}  // namespace

std::unique_ptr<FocusSource> makeSystemFocusSource() {
    // Under Wayland, the X server (Xwayland) sees only its own clients.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((wayland && *wayland) || !x11 || !*x11) {
        return std::make_unique<NoFocusSource>();
    }
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display || !windowManagerNamesActiveWindow(display.get())) {
        return std::make_unique<NoFocusSource>();
    }
    return std::make_unique<X11FocusSource>(std::move(display));
}

}  // namespace tarvik
