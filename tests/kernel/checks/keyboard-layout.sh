# Keys by the keyboard layout in force: Select all, Undo and Copy of
# tarvikctl run, read back from the program's own uinput device, under US,
# French (from XKB_DEFAULT_LAYOUT) and German (an X server set to de); and on
# AZERTY the key that types "a" records as VK_A and plays back on that key
# (a test of input_platform_tests, skipped elsewhere).
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
own_device='TARVIK mouse host functions'
key_leftctrl=29

program_folder folder
mouse_start --uhid
wait_for_line mouse.out '^plugged$'
wait_for_nodes 1
# Button 6 selects all, 7 undoes, 8 copies.
"$bin/tarvikctl" --folder folder set K6=33 K7=34 K8=31 >/dev/null

# Runs the driver with the environment given, presses buttons 6, 7 and 8 and
# checks the letters typed with Ctrl: $1 a name for messages, $2 $3 $4 the
# evdev codes of the letters of Select all, Undo and Copy.
check_layout() {
    local name=$1 select_all=$2 undo=$3 copy=$4
    shift 4
    env "$@" "$bin/tarvikctl" --folder folder run >"run-$name.out" 2>"run-$name.err" &
    local run_pid=$!
    wait_for_line "run-$name.out" 'click button 6 to start' 10
    python3 "$TARVIK_REPO/tests/kernel/evdev-keys.py" "$own_device" >"keys-$name.out" &
    local keys_pid=$!
    wait_for_line "keys-$name.out" '^ready' 20
    mouse_say 'press 6'
    mouse_say release
    wait_for_line "run-$name.out" '^driver working$'
    local button letter letters=("$select_all" "$undo" "$copy") expected=""
    # One at a time: a press while the last one is carried out is dropped.
    for button in 6 7 8; do
        letter=${letters[button - 6]}
        mouse_say "press $button"
        mouse_say release
        wait_for_line "keys-$name.out" "^$letter 0$"
        sleep 0.1
        expected+="$key_leftctrl 1"$'\n'"$letter 1"$'\n'"$letter 0"$'\n'"$key_leftctrl 0"$'\n'
    done
    [[ "$(grep -v ready "keys-$name.out")"$'\n' == "$expected" ]] ||
        fail "$name: typed $(grep -v ready "keys-$name.out" | tr '\n' ' ')"
    kill -TERM "$run_pid"
    wait "$run_pid" || fail "$name: tarvikctl run ended with $?: $(cat "run-$name.err")"
    kill "$keys_pid" 2>/dev/null || true
    wait "$keys_pid" 2>/dev/null || true
}

# KEY_A, KEY_Z, KEY_C on US; the keys that type them on AZERTY (KEY_Q,
# KEY_W) and QWERTZ (KEY_Y for z).
check_layout us 30 44 46 -u DISPLAY XKB_DEFAULT_LAYOUT=us
check_layout fr 16 17 46 -u DISPLAY XKB_DEFAULT_LAYOUT=fr

Xvfb :7 -noreset -nolisten tcp >xvfb.log 2>&1 &
for ((i = 0; i < 100; i++)); do
    [[ -S /tmp/.X11-unix/X7 ]] && break
    sleep 0.1
done
setxkbmap -display :7 de || fail "setxkbmap: $(cat xvfb.log)"
check_layout de 30 21 46 -u XKB_DEFAULT_LAYOUT DISPLAY=:7
DISPLAY=:7 "$bin/tarvikctl" --folder folder status >status.out
grep -q 'keyboard layout.*German.*(from the X server)' status.out || fail "status: $(cat status.out)"
mouse_stop

TARVIK_REAL_KERNEL=1 "$bin/input_platform_tests" --gtest_filter='LayoutRealKernelTest.*' \
    >gtest.out 2>&1 || { cat gtest.out; fail "the recording test failed"; }
grep -q '\[  PASSED  \] 1 test' gtest.out || { cat gtest.out; fail "the recording test did not run"; }
