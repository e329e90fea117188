// tarvik-mouse: the window of the program and the owner of the mouse.
//
//   tarvik-mouse [--folder DIR] [--virtual-mouse ADDRESS] [--hidden]
//
// One owner per mouse: a second start asks the running one to show its window
// and ends. The first brings the program up in its start-up order, shows the
// skinned window, answers tarvikctl on the control channel, and ends through
// the close sequence (window closed, "Exit Driver", SIGINT, SIGTERM, SIGHUP),
// or at once when the mouse is unplugged. Started with --hidden (at login) it
// goes to the tray once the configuration is sent, and waits there for a
// mouse that is missing or unplugged instead of ending.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/qt/about_box.h"
#include "app/qt/applications_dialog.h"
#include "app/qt/desktop_notifier.h"
#include "app/qt/macro_editor_view.h"
#include "app/qt/qt_window_host.h"
#include "app/qt/skin_window.h"
#include "app/qt/sleep_watch.h"
#include "app/qt/tray_icon.h"
#include "app/qt/window_input_filter.h"
#include "app/window_start/mouse_wait.h"
#include "app/window_start/window_start.h"
#include "core/application_id.h"
#include "platform/autostart.h"
#include "platform/executable_path.h"
#include "platform/image_decoder.h"
#include "platform/owner_channel.h"
#include "platform/system.h"
#include "recorder/macro_recorder.h"
#include "recorder/own_window_fallback.h"
#include "shell/app_shell.h"
#include "shell/shell_commands.h"
#include "storage/profile_file.h"
#include "ui/macro_editor/macro_editor.h"
#include "ui/main_window/main_window.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// A line of the program's log, on standard error.
void logLine(const std::string& text) {
    std::cerr << "tarvik-mouse: " << text << std::endl;
}

// How long a second start waits for a first one that holds the lock but does
// not answer yet (it is starting) or no more (it is ending).

// The shell's events come from its threads (the reader, the engine, the
// mouse watch, the control channel); each is carried out on the window's
// thread. Once detached, nothing more is passed on.
class WindowEvents final : public ShellEvents {
  public:
    struct Handlers {
        std::function<void()> redraw;
        std::function<void()> driverStateChanged;
        std::function<void()> mouseRemoved;
        std::function<void()> mouseArrived;
        std::function<void()> showWindow;
    };

    void attach(QObject* context, Handlers handlers) {
        std::lock_guard lock(mutex_);
        context_ = context;
        handlers_ = std::move(handlers);
    }
    void detach() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

    void redraw() override { post(&Handlers::redraw); }
    void driverStateChanged() override { post(&Handlers::driverStateChanged); }
    void mouseRemoved() override { post(&Handlers::mouseRemoved); }
    void mouseArrived() override { post(&Handlers::mouseArrived); }
    bool showWindow() override { return post(&Handlers::showWindow); }

  private:
    bool post(std::function<void()> Handlers::*which) {
        std::lock_guard lock(mutex_);
        if (!context_ || !(handlers_.*which)) {
            return false;
        }
        QMetaObject::invokeMethod(context_, handlers_.*which, Qt::QueuedConnection);
        return true;
    }

    std::mutex mutex_;
    QObject* context_ = nullptr;
    Handlers handlers_;
};

// SIGINT, SIGTERM and SIGHUP end the program through the close sequence. The
// handler only writes a byte into a pipe, which the window's thread watches.
int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

std::unique_ptr<QSocketNotifier> watchStopSignals(std::function<void()> stop) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [stop = std::move(stop)] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
    return notifier;
}

// A message box or dialog still open when the program ends (a signal while
// the no-mouse message shows) is closed, so that its loop returns.
void endModalBoxes() {
    for (int i = 0; i < 8; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        dialog->done(QDialog::Rejected);
    }
}

// The result of asking for the owner's lock: held by this process, or the
// exit status of a second start that has done its part.
int run(int argc, char** argv) {
    const std::optional<WindowOptions> options =
        parseWindowOptions(std::vector<std::string>(argv, argv + argc));
    if (!options) {
        std::cerr << kWindowUsage << std::endl;
        return 2;
    }
    const FileLocations files = fileLocations(*options);
    const ProgramPaths& paths = files.paths;
    // Made before anything reads the user's files; said in the shipped
    // settings' language when it fails.
    const OperationResult userFolder =
        prepareUserFolder(files, languageIn(ProgramPaths{paths.dataFolder}));
    const UiLanguage startLanguage = languageIn(paths);

    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::cerr << "tarvik-mouse: " << userText(UserText::NoDisplay, startLanguage) << std::endl;
        return 1;
    }

    Ownership owner =
        becomeOwner(makeSystemOwnerChannel(), options->virtualMouse, startLanguage, logLine);
    if (owner.exitStatus) {
        return *owner.exitStatus;
    }

    QApplication app(argc, argv);
    // Hidden to the tray, the program has no visible window and runs on.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    // Wayland finds the window's .desktop entry, and so its icon, by this id.
    QApplication::setDesktopFileName(
        QString::fromUtf8(kApplicationId.data(), static_cast<qsizetype>(kApplicationId.size())));

    const QString caption = QApplication::applicationName();
    if (!userFolder) {
        std::cerr << "tarvik-mouse: " << userFolder.message << std::endl;
        QMessageBox box(QMessageBox::NoIcon, caption, QString::fromStdString(userFolder.message),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    WindowServices services = makeWindowServices(options->virtualMouse, options->hidden);
    auto& [hid, problem, synth, launcher, clock, desktop, decoder, focus] = services;

    if (!hid) {
        const std::string message = noMouseMessage(startLanguage, problem);
        if (options->hidden) {
            // Started at login: no message box to answer.
            std::cerr << "tarvik-mouse: " << message << std::endl;
            return 1;
        }
        QMessageBox box(QMessageBox::NoIcon, caption, QString::fromStdString(message),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    if (!synth->available()) {
        std::cerr << "tarvik-mouse: " << synth->problem() << std::endl;
    }

    // Declared so that they go in reverse: the window first, the shell (its
    // threads stopped) after it, the events it reports to last.
    WindowEvents events;
    DesktopNotifier notifier(caption);
    AppShell shell(
        paths,
        ShellServices{*hid, *synth, *launcher, *clock, desktop.get(), &notifier, focus.get()},
        &events);
    SkinWindow window;
    TrayIcon tray;
    QtWindowHost host(window, tray, caption);
    MainWindow mainWindow({shell, *decoder, host, *launcher, std::string(webSiteAddress())});
    window.setContent(&mainWindow);

    // The macro editor and the recorder go before the window's widgets and
    // the shell: the recorder's capture stops as it goes, so no key stays
    // grabbed at any end. Keys captured on the capture's thread are carried
    // over to the window's thread.
    const std::unique_ptr<KeyboardCapture> desktopCapture = makeSystemKeyboardCapture(*clock);
    OwnWindowFallbackCapture capture(*desktopCapture, *clock, [&mainWindow](bool ownWindow) {
        mainWindow.setOwnWindowRecording(ownWindow);
    });
    MacroRecorder recorder(shell.macros(), capture, [&window](std::function<void()> task) {
        QMetaObject::invokeMethod(&window, std::move(task), Qt::QueuedConnection);
    });
    QtMacroEditorView editorView(window);
    MacroEditor editor(
        {shell, host, editorView, recorder, [&mainWindow](std::int32_t down, std::int32_t up) {
             mainWindow.setRecorderCounts(down, up);
         }});
    editorView.setEditor(&editor);
    mainWindow.setMacroControls(&editor);
    const std::unique_ptr<KeyboardLayout> keyboardLayout = makeSystemKeyboardLayout();
    const WindowInputFilter inputFilter(
        window,
        {
            .ownWindowRecording = [&capture] { return capture.ownWindowActive(); },
            .ownWindowKey = [&capture](std::uint8_t key,
                                       bool down) { capture.ownWindowKey(key, down); },
            .rightButtonReleased = [&editorView](QPoint at) { editorView.rightButtonReleased(at); },
            .layout = keyboardLayout.get(),
        });
    // Undone first at the end: the window no longer reaches the editor.
    struct Detach {
        MainWindow& mainWindow;
        QtMacroEditorView& view;
        ~Detach() {
            mainWindow.setMacroControls(nullptr);
            view.setEditor(nullptr);
        }
    } const detach{mainWindow, editorView};

    std::unique_ptr<OwnerServer> server;
    int exitStatus = 0;
    bool ended = false;
    // The end, once, whatever asked for it: the close sequence, or, when the
    // mouse is gone, nothing more to it and the window closes at once.
    const auto end = [&](bool mouseRemoved) {
        if (ended) {
            return;
        }
        ended = true;
        // A recording ends first: the keyboard is given back before anything else.
        editor.endRecording();
        events.detach();
        server.reset();
        tray.hideIcon();
        if (mouseRemoved) {
            shell.endAfterRemoval();
            std::cerr << "tarvik-mouse: " << shell.text(UserText::MouseRemoved) << std::endl;
            exitStatus = 1;
        } else {
            shell.close();
        }
        window.hide();
        host.endMessages();
        endModalBoxes();
        QApplication::quit();
    };
    const auto closeSequence = [&] { end(false); };
    const auto endAfterRemoval = [&] { end(true); };

    MouseWait mouseWait(shell, options->hidden);
    // Waiting for the mouse shows in the tray's tip (and the status line).
    const auto showWaiting = [&](bool waiting) {
        const std::string title = mainWindow.title();
        tray.setToolTip(QString::fromStdString(
            waiting ? title + " - " + shell.text(UserText::WaitingForMouse) : title));
        mainWindow.redraw();
    };
    const auto mouseRemoved = [&] {
        if (ended) {
            return;
        }
        if (mouseWait.mouseRemoved() == MouseWait::Step::End) {
            endAfterRemoval();
            return;
        }
        std::cerr << "tarvik-mouse: " << shell.text(UserText::MouseRemoved) << std::endl;
        showWaiting(true);
    };
    const auto mouseArrived = [&] {
        if (ended) {
            return;
        }
        ShellResult sent;
        if (mouseWait.mouseArrived(sent) == MouseWait::Step::Working) {
            showWaiting(false);
            mainWindow.driverStateChanged();
        }
        if (!sent) {
            std::cerr << "tarvik-mouse: " << sent.message << std::endl;
        }
    };
    // What went wrong at the start is told once, when the window first shows
    // (started hidden: when it is first brought out of the tray).
    bool noticesTold = false;
    const auto tellNotices = [&] {
        if (!std::exchange(noticesTold, true)) {
            host.startTimer(0ms, [&mainWindow] { mainWindow.tellNotices(); });
        }
    };
    const auto showWindow = [&] {
        host.showWindow();
        tellNotices();
    };
    const std::unique_ptr<Autostart> autostart =
        makeSystemAutostart(QCoreApplication::applicationFilePath().toStdString());

    tray.setActions({
        .showWindow = showWindow,
        .exitDriver = closeSequence,
        .about = [&] { showAboutBox(&window, shell.language()); },
        .startsWithDesktop = [&] { return autostart->enabled(); },
        .startWithDesktop =
            [&](bool start) {
                if (const auto problem = autostart->setEnabled(start)) {
                    host.showMessage(*problem);
                }
            },
        .noticesShown = [&] { return shell.noticesShown(); },
        .showNotices =
            [&](bool show) {
                if (const ShellResult kept = shell.setNoticesShown(show); !kept) {
                    host.showMessage(kept.message);
                }
            },
        .applications =
            [&] {
                ApplicationsDialog dialog(applicationsOperations(shell), &window);
                dialog.exec();
            },
    });
    host.setAboutAction([&] { showAboutBox(&window, shell.language()); });
    window.setCloseHandler([&] {
        closeSequence();
        return true;
    });
    const std::unique_ptr<QSocketNotifier> stopSignals = watchStopSignals(closeSequence);
    events.attach(&window, {
                               .redraw = [&] { mainWindow.redraw(); },
                               .driverStateChanged = [&] { mainWindow.driverStateChanged(); },
                               .mouseRemoved = mouseRemoved,
                               .mouseArrived = mouseArrived,
                               .showWindow = showWindow,
                           });

    // The start-up order: files, threads, the window's skin and shape, the
    // mouse, 5 ms, the first send step. A stop request that came while a
    // message box showed has run the close sequence already: start-up goes
    // no further, and the exit status is the close sequence's (quit() is
    // lost before exec()).
    if (ShellResult loaded = shell.loadFiles(); !loaded) {
        host.showMessage(loaded.message);
        events.detach();
        return 1;
    }
    shell.startThreads();
    host.setTitle(mainWindow.title());
    tray.setLanguage(shell.language());
    if (!mainWindow.loadSkin()) {
        // The missing file has been named in a message box.
        closeSequence();
        return 1;
    }
    if (ended) {
        return exitStatus;
    }
    const WindowShape& shape = mainWindow.shape();
    window.setShape(QSize(shape.windowImageSize.width, shape.windowImageSize.height),
                    shape.windowShape);
    if (const auto macroProblem = shell.macroFileProblem()) {
        std::cerr << "tarvik-mouse: " << *macroProblem << std::endl;
    }
    ShellResult connected;
    switch (mouseWait.connectAtStart(connected)) {
        case MouseWait::Step::End:
            host.showMessage(connected.message);
            closeSequence();
            return 1;
        case MouseWait::Step::Waiting:
            // Quietly: the mouse may come later (a receiver, a KVM switch).
            std::cerr << "tarvik-mouse: " << connected.message << std::endl;
            showWaiting(true);
            break;
        case MouseWait::Step::Working:
            sendFirstConfiguration(shell, *clock, logLine);
            break;
    }
    noticeMachineProblem(shell, *options, logLine);

    // tarvikctl and a second start reach this owner from here on.
    if (owner.lock) {
        std::string error;
        server = owner.channel->serve(
            *owner.lock,
            [&shell](const std::string& request) {
                return encodeReply(carryOutRequest(shell, decodeRequest(request)));
            },
            error);
        if (!server) {
            std::cerr << "tarvik-mouse: " << error << std::endl;
        }
    }

    // After sleep the mouse gets the configuration again (the window's thread).
    const SleepWatch sleepWatch([&] {
        if (ShellResult sent = shell.sendConfiguration(); !sent) {
            std::cerr << "tarvik-mouse: " << sent.message << std::endl;
        }
    });

    // For measurements of the start: one line once the window is first painted.
    if (std::getenv("TARVIK_REPORT_FIRST_PAINT")) {
        window.setPaintedHandler([reported = false]() mutable {
            if (!reported) {
                reported = true;
                std::cout << "first paint" << std::endl;
            }
        });
    }
    // Nothing shows once a stop request has come in, whichever step let it in.
    if (ended) {
        return exitStatus;
    }
    if (!options->hidden) {
        window.show();
        tellNotices();
    } else if (!tray.showIcon()) {
        // No tray to wait in: minimised, so that it can be found.
        window.showMinimized();
    }
    QApplication::exec();
    closeSequence();
    return exitStatus;
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
    // Skin images at a display scale of 2 are 10 MB each, and decoding and
    // scaling them passes through buffers as large. With a fixed threshold
    // such blocks are mapped on their own and go back to the system when
    // freed; glibc's own threshold would grow to their size and keep them.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    return tarvik::run(argc, argv);
}
