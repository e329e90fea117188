// Start of the window: the time from starting tarvik-mouse to its first paint
// on an X server of its own (Xvfb) with a virtual mouse, and the program's
// memory (VmHWM, VmRSS) after it has painted. Goals: under 200 ms and 50 MB
// at a display scale of 1; at 2 the window under 80 MB.
//
//   window_start_figures [RUNS] [SCALE]   SCALE as QT_SCALE_FACTOR: 1, 1.5, 2
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A started program with its standard output on a pipe.
struct Started {
    pid_t pid = -1;
    FILE* output = nullptr;
    int input = -1;
};

// Its standard input stays open (the virtual mouse ends when it closes).
Started start(const std::vector<std::string>& args) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    Started started;
    if (posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        started.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    started.input = in[1];
    started.output = fdopen(out[0], "r");
    return started;
}

bool waitForLine(FILE* output, const std::string& wanted) {
    char line[512];
    while (fgets(line, sizeof line, output)) {
        if (std::string(line).rfind(wanted, 0) == 0) {
            return true;
        }
    }
    return false;
}

long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

void stop(Started& started) {
    kill(started.pid, SIGTERM);
    waitpid(started.pid, nullptr, 0);
    fclose(started.output);
    close(started.input);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string scale = argc > 2 ? argv[2] : "1";
    // Room for the window at a scale of 2.
    tarvik::XvfbServer xvfb("2400x1600x24");
    if (xvfb.display().empty()) {
        std::cerr << "Xvfb did not start\n";
        return 1;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("window-start-" + std::to_string(getpid()));
    fs::create_directories(folder / "run");
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path shipped = TARVIK_RUNTIME_FOLDER;
    for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat"}) {
        fs::copy_file(shipped / file, folder / file);
    }
    fs::copy(shipped / "skins", folder / "skins", fs::copy_options::recursive);
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    setenv("TARVIK_REPORT_FIRST_PAINT", "1", 1);
    setenv("QT_SCALE_FACTOR", scale.c_str(), 1);

    const std::string socket = (folder / "mouse.sock").string();
    Started mouse = start({TARVIK_VIRTUAL_MOUSE_PROGRAM, socket});
    for (int i = 0; i < 5000 && !fs::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<double> milliseconds;
    long peakKb = 0, residentKb = 0;
    for (int run = 0; run < runs; ++run) {
        const auto begin = Clock::now();
        Started window =
            start({TARVIK_MOUSE_PROGRAM, "--folder", folder.string(), "--virtual-mouse", socket});
        if (!waitForLine(window.output, "first paint")) {
            std::cerr << "no first paint\n";
            return 1;
        }
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        peakKb = std::max(peakKb, statusKilobytes(window.pid, "VmHWM"));
        residentKb = std::max(residentKb, statusKilobytes(window.pid, "VmRSS"));
        stop(window);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf(
        "at a display scale of %s, start to first paint over %d runs: min %.1f ms, median %.1f "
        "ms, max %.1f ms (goal < 200 ms)\n",
        scale.c_str(), runs, milliseconds.front(), milliseconds[milliseconds.size() / 2],
        milliseconds.back());
    std::printf(
        "memory after the first paint: VmHWM %.1f MB, VmRSS %.1f MB (goal < 50 MB at 1, "
        "< 80 MB at 2)\n",
        static_cast<double>(peakKb) / 1024.0, static_cast<double>(residentKb) / 1024.0);
    stop(mouse);
    fs::remove_all(folder);
    return 0;
}
