#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test in three builds: Linux,
# Linux with AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows
# cross build with its tests under Wine; then the threaded device and engine
# tests under ThreadSanitizer. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

# Headers carry the time since the start, so a slow step shows in CI logs.
section() { printf '\n===== %s [%dm%02ds] =====\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

section "Set-up"
scripts/setup-debian.sh

for preset in default asan windows; do
    section "$preset: configure"
    cmake --preset "$preset"
    section "$preset: build"
    cmake --build --preset "$preset" -j2
    section "$preset: test"
    ctest --preset "$preset" -j2
done

# The threads of the device link and the engine under ThreadSanitizer.
section "tsan: configure"
cmake --preset tsan
section "tsan: build"
cmake --build --preset tsan -j2 --target device_tests engine_tests engine_stress_tests
section "tsan: test"
ctest --preset tsan -j2 -R '^(engine_stress|InputReader|HidLink|ConfigurationSender|ActionEngine|MacroPlayer|DriverSession)'

section "All tests passed"
