# tarvikctl run on the uhid mouse: it waits for the activation report, then a
# DPI step sends its report and a host function types its keys through the
# program's own uinput device (read back through evdev); SIGTERM ends it with
# the shutdown report, and an unplug ends it at once without one.
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
own_device='TARVIK mouse host functions'
key_leftctrl=29
key_c=46

program_folder folder
mouse_start --uhid
wait_for_line mouse.out '^plugged$'
wait_for_nodes 1
# Button 8 copies; buttons 6 and 7 step the DPI down and up.
"$bin/tarvikctl" --folder folder set K6=18 K7=17 K8=31 >/dev/null

"$bin/tarvikctl" --folder folder run >run.out 2>run.err &
run_pid=$!
wait_for_line run.out 'click button 6 to start' 10
python3 "$TARVIK_REPO/tests/kernel/evdev-keys.py" "$own_device" >keys.out &
keys_pid=$!
wait_for_line keys.out '^ready' 20

# Presses before the activation are dropped.
before=$(grep -c '^feature 07 09' mouse.out)
mouse_say 'press 7'
mouse_say release
wait_for_line run.out '^driver working$'
sleep 0.3
(($(grep -c '^feature 07 09' mouse.out) == before)) || fail "a press before the activation stepped the DPI"

mouse_say 'press 7'
mouse_say release
wait_for_line mouse.out '^feature 07 09' 5
(($(grep -c '^feature 07 09' mouse.out) == before + 1)) || fail "the DPI step sent no report"

mouse_say 'press 8'
mouse_say release
wait_for_line keys.out "^$key_c 0$"
expected=$(printf '%s\n' "$key_leftctrl 1" "$key_c 1" "$key_c 0" "$key_leftctrl 0")
[[ "$(grep -v ready keys.out)" == "$expected" ]] || fail "copy typed: $(cat keys.out)"

kill -TERM "$run_pid"
wait "$run_pid" || fail "tarvikctl run ended with $? after SIGTERM: $(cat run.err)"
wait_for_line mouse.out '^feature 07 20'
kill "$keys_pid" 2>/dev/null || true

# An unplug ends the driver at once, and it sends no shutdown report to a
# mouse that comes back.
"$bin/tarvikctl" --folder folder run >run2.out 2>run2.err &
run_pid=$!
wait_for_line run2.out 'click button 6 to start' 10
shutdowns=$(grep -c '^feature 07 20' mouse.out)
mouse_say unplug
wait_for_line mouse.out '^unplugged$'
started=$SECONDS
status=0
wait "$run_pid" || status=$?
((status == 1)) || fail "tarvikctl run ended with $status after the unplug"
((SECONDS - started <= 2)) || fail "tarvikctl run took $((SECONDS - started)) s to end after the unplug"
grep -q 'the mouse was removed' run2.err || fail "no word of the removal: $(cat run2.err)"
mouse_say plug
wait_for_nodes 1
sleep 0.5
(($(grep -c '^feature 07 20' mouse.out) == shutdowns)) || fail "a shutdown report after the unplug"
mouse_stop
