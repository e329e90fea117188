# The window on the real kernel: tarvik-mouse under Xvfb with the uhid mouse
# found through hidraw, a macro recorded from a uinput keyboard through the
# evdev capture and played by a button press (the keys read back through
# evdev), the removal ending the window at once, and an arrival ending the
# wait of a program started hidden (tests of macro_end_to_end_tests, skipped
# elsewhere).
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
TARVIK_REAL_KERNEL=1 "$TARVIK_BUILD/bin/macro_end_to_end_tests" \
    --gtest_filter='RealKernelWindowTest.*' >gtest.out 2>&1 || { cat gtest.out; fail "the window tests failed"; }
grep -q '\[  PASSED  \] 2 tests' gtest.out || { cat gtest.out; fail "the window tests did not run"; }
grep -E '^\[       OK \]' gtest.out
