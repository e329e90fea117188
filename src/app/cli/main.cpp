#include <atomic>
#include <cerrno>
#include <iostream>
#include <thread>

#include "app/cli/tarvikctl.h"
#include "platform/console.h"
#include "platform/executable_path.h"
#include "platform/owner_channel.h"
#include "platform/system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

tarvik::StopSignal stopSignal;

#ifdef _WIN32

// Ctrl+C, Ctrl+Break and closing the console end `run` through the close
// sequence. The handler runs on a thread of its own.
BOOL WINAPI onConsoleEvent(DWORD) {
    // Not handled (the default ends the process) unless `run` listens.
    return stopSignal.request() ? TRUE : FALSE;
}

class InterruptWatch {
  public:
    InterruptWatch() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }
    ~InterruptWatch() { SetConsoleCtrlHandler(onConsoleEvent, FALSE); }
};

#else

// SIGINT, SIGTERM and SIGHUP (the terminal closed) end `run` through the
// close sequence, which releases every key the driver holds. The handler only
// writes a byte into a pipe; a thread turns it into a stop request, which a
// signal handler may not make itself. Other commands end as without handler.
int wakePipe[2] = {-1, -1};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onSignal(int signalNumber) {
    const int saved = errno;
    const char byte = signalNumber == SIGINT ? 'i' : signalNumber == SIGHUP ? 'h' : 't';
    [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

class InterruptWatch {
  public:
    InterruptWatch() {
        if (pipe2(wakePipe, O_CLOEXEC) != 0) {
            return;
        }
        thread_ = std::thread([] {
            char byte = 0;
            while (read(wakePipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
            if (byte == 'q' || byte == 0) {
                return;
            }
            // Only `run` listens; any other command ends as usual.
            if (!stopSignal.request()) {
                const int signalNumber = byte == 'i' ? SIGINT : byte == 'h' ? SIGHUP : SIGTERM;
                signal(signalNumber, SIG_DFL);
                raise(signalNumber);
            }
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (const int signalNumber : kStopSignals) {
            sigaction(signalNumber, &action, nullptr);
        }
    }
    ~InterruptWatch() {
        if (!thread_.joinable()) {
            return;
        }
        for (const int signalNumber : kStopSignals) {
            signal(signalNumber, SIG_DFL);
        }
        const char byte = 'q';
        [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);
        thread_.join();
        close(wakePipe[0]);
        close(wakePipe[1]);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

  private:
    std::thread thread_;
};

#endif

}  // namespace

int main(int argc, char** argv) {
    auto args = tarvik::utf8CommandLine(argc, argv);
    if (!args.empty()) {
        args.erase(args.begin());
    }
    const InterruptWatch interrupts;
    tarvik::DeviceServices devices;
    devices.hidBackend = tarvik::makeSystemHidBackend;
    devices.virtualMouse = tarvik::connectVirtualMouse;
    devices.inputSynth = tarvik::makeSystemInputSynth;
    devices.desktopSettings = tarvik::makeSystemDesktopSettings;
    devices.keyboardLayout = tarvik::makeSystemKeyboardLayout;
    devices.launcher = tarvik::makeSystemLauncher;
    devices.clock = tarvik::makeSteadyClock;
    devices.focusSource = tarvik::makeSystemFocusSource;
    devices.ownerChannel = tarvik::makeSystemOwnerChannel;
    devices.machineFacts = [] { return tarvik::gatherMachineFacts(); };
    devices.stop = &stopSignal;
    const std::filesystem::path exe = tarvik::executableFolder();
    const tarvik::InstalledFolders installed = tarvik::installedFolders(exe);
    return tarvik::runTarvikctl(args, {exe, installed.data, installed.user, nullptr}, std::cout,
                                std::cerr, devices);
}
