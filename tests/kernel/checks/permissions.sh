# A program that finds the mouse's new node before udev has given it access
# (the first open refused) opens it once udev has: the driver starts and the
# mouse gets the configuration.
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
# Stands for the uaccess ACL, which needs a logind seat the guest has not.
printf '%s\n' 'SUBSYSTEM=="hidraw", KERNELS=="????:18F8:0F99.*", MODE="0666"' \
    'KERNEL=="uinput", SUBSYSTEM=="misc", MODE="0666"' >90-open-mouse.rules
udev_start 90-open-mouse.rules
udevadm trigger --action=add --subsystem-match=misc --sysname-match=uinput
udevadm settle --timeout=30

program_folder folder
chown -R 65534:65534 folder
udevadm control --stop-exec-queue
mouse_start --uhid
wait_for_line mouse.out '^plugged$'
wait_for_nodes 1
node=$(mouse_nodes)
[[ $(stat -c %a "$node") == 600 ]] || fail "$node has mode $(stat -c %a "$node") before udev ran"

as_nobody "$bin/tarvikctl" --folder folder run >run.out 2>run.err &
run_pid=$!
# The program watches for changes of the device nodes just before it looks
# for the mouse: once it does, it is refused in a moment.
deadline=$((SECONDS + 10))
until find /proc/$run_pid/fd -lname 'anon_inode:inotify' 2>/dev/null | grep -q .; do
    ((SECONDS < deadline)) || fail "the driver never watched the device nodes: $(cat run.err)"
    sleep 0.05
done
sleep 0.3
grep -q . run.err && fail "the driver gave up: $(cat run.err)"
udevadm control --start-exec-queue
started=$(cut -d' ' -f1 /proc/uptime)
until [[ $(stat -c %a "$node") == 666 ]]; do
    awk -v a="$started" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { exit !(b - a > 30) }' &&
        fail "udev did not open $node"
    sleep 0.02
done
echo "udev gave access $(awk -v a="$started" -v b="$(cut -d' ' -f1 /proc/uptime)" 'BEGIN { print b - a }') s after it was let go"
(wait_for_line run.out 'click button|driver working' 10) 2>/dev/null ||
    fail "the driver did not start: $(cat run.err)"
wait_for_line mouse.out '^feature 07' 5
kill -TERM "$run_pid"
wait "$run_pid" || fail "tarvikctl run ended with $?: $(cat run.err)"
mouse_stop
