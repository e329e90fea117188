#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test in three builds: Linux,
# Linux with AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows
# cross build with its tests under Wine, its installer and portable zip, the
# installer tried under Wine. The default build's Debian package is checked by
# lintian and tried in a throwaway root. Then the Linux programs on a real
# kernel under QEMU, and the threaded device and engine tests under
# ThreadSanitizer. Then it builds the benchmarks (and runs the
# quick ones briefly, to show they still run) and the fuzz targets, and
# smoke-runs each fuzz target on its seeds and the shipped files plus a few
# seconds of fuzzing. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

# Headers carry the time since the start, so a slow step shows in CI logs.
section() { printf '\n===== %s [%dm%02ds] =====\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

section "Set-up"
scripts/setup-debian.sh test

for preset in default asan windows; do
    section "$preset: configure"
    cmake --preset "$preset"
    section "$preset: build"
    cmake --build --preset "$preset" -j2
    section "$preset: test"
    ctest --preset "$preset" -j2
    if [[ $preset == default ]]; then
        # The Debian package from the default build: lintian finds no error
        # in it, and it installs, runs and purges cleanly in a throwaway root.
        section "default: Debian package"
        rm -f build/default/tarvik-mouse_*.deb
        (cd build/default && cpack -G DEB)
        deb=$(echo build/default/tarvik-mouse_*.deb)
        section "default: lintian"
        lintian --fail-on error "$deb"
        section "default: the package in a throwaway root"
        tests/packaging/deb-throwaway-root.sh "$deb"
    fi
done

# The Windows programs under Wine against the Linux-built virtual mouse, over
# loopback TCP: needs both builds, so it runs here rather than in one ctest.
section "windows + default: tarvik-mouse.exe end to end"
python3 tests/app/win32/window-end-to-end.py build/windows build/default
# The same at a display scale of 2 (192 dpi) in a Wine prefix of its own.
section "windows + default: tarvik-mouse.exe at 192 dpi"
python3 tests/app/win32/high-dpi-end-to-end.py build/windows build/default

# The Windows installer and the portable zip, then a silent install, a start
# of the installed program, an install over it and two uninstalls under Wine,
# in a Wine prefix made afresh for it.
section "windows: installer and portable zip"
cmake --build --preset windows -j2 --target windows_packages
section "windows + default: installer end to end"
python3 tests/app/win32/installer-end-to-end.py build/windows build/default

# The Linux programs on a real kernel: Debian's kernel (fetched into
# build/kernel) under QEMU, with the virtual mouse on /dev/uhid, udev, uinput
# and evdev; the default build's programs run there (tests/kernel/run.sh).
section "default: real kernel"
tests/kernel/run.sh build/default
section "default: real kernel done"

# The threads of the device link, the engine, the shell, the keyboard capture,
# the recorder and the owner's control channel under ThreadSanitizer.
section "tsan: configure"
cmake --preset tsan
section "tsan: build"
cmake --build --preset tsan -j2 --target device_tests engine_tests engine_stress_tests shell_tests \
    input_platform_tests recorder_tests owner_channel_tests
section "tsan: test"
ctest --preset tsan -j2 -R '^(engine_stress|InputReader|HidLink|ConfigurationSender|ActionEngine|MacroPlayer|HeldInput|AppShell|ShellCommands|Evdev|X11KeyboardCapture|Recorder|OwnWindow|Owner|UnixOwnerChannel|FailingHandler)'

# The benchmarks are built, not measured: the quick ones run for a moment to
# show they still work. engine_bench is left out, as it measures idle wake-ups
# over fixed ten-second spans.
section "bench: configure"
cmake --preset bench
section "bench: build"
cmake --build --preset bench -j2 --target benchmarks
section "bench: quick run"
for bench in configuration_bench macro_file_bench window_shape_bench; do
    build/bench/bin/$bench --benchmark_min_time=0.01
done

# Each fuzz target on its seeds, then ten seconds of fuzzing (fuzz/smoke-run.sh).
section "fuzz: configure"
cmake --preset fuzz
section "fuzz: build"
cmake --build --preset fuzz -j2 --target fuzzers
section "fuzz: smoke run"
ctest --preset fuzz -j2 -L fuzz

section "All tests passed"
