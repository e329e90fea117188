# The evdev keyboard capture on a uinput keyboard of the test's own: the real
# grab, the keys in order with their stamps, another reader seeing none while
# grabbed and all after, a key held at Record left out, the program's own
# uinput device left out (a test of input_platform_tests, skipped elsewhere).
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
TARVIK_REAL_KERNEL=1 "$bin/input_platform_tests" --gtest_filter='EvdevRealKernelTest.*' \
    --gtest_also_run_disabled_tests >gtest.out 2>&1 || { cat gtest.out; fail "the capture test failed"; }
grep -q '\[  PASSED  \] 1 test' gtest.out || { cat gtest.out; fail "the capture test did not run"; }
tail -n 3 gtest.out
