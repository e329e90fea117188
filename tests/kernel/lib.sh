# Helpers of the checks, sourced by each: the programs under test, the uhid
# mouse driven through a fifo, and waiting for lines and nodes.
bin=$TARVIK_BIN
mouse_ids='HID_ID=0003:000018F8:00000F99'

# Fails the check with a message.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to $3 seconds (5) for a line of file $1 matching the extended
# regular expression $2.
wait_for_line() {
    local deadline=$((SECONDS + ${3:-5}))
    until grep -Eq -- "$2" "$1" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "no line matching '$2' in $1 within ${3:-5} s: $(cat "$1" 2>/dev/null)"
        sleep 0.05
    done
}

# The mouse's hidraw nodes, one a line.
mouse_nodes() {
    local uevent
    for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
        grep -qs "$mouse_ids" "$uevent" && echo "/dev/$(basename "$(dirname "$(dirname "$uevent")")")"
    done
    return 0
}

# Waits until the mouse has $1 hidraw nodes in /dev (0 after an unplug).
wait_for_nodes() {
    local deadline=$((SECONDS + 5)) nodes
    for (( ; ; )); do
        mapfile -t nodes < <(mouse_nodes)
        if ((${#nodes[@]} == $1)); then
            local node ready=1
            for node in "${nodes[@]}"; do [[ -c $node ]] || ready=0; done
            ((ready)) && return 0
        fi
        ((SECONDS < deadline)) || fail "the mouse has ${#nodes[@]} hidraw nodes, not $1"
        sleep 0.05
    done
}

# Starts tarvik-virtual-mouse with the arguments given; its commands go
# through mouse_say, its output to mouse.out.
mouse_start() {
    rm -f mouse.in mouse.out
    mkfifo mouse.in
    "$bin/tarvik-virtual-mouse" "$@" <mouse.in >mouse.out 2>mouse.err &
    mouse_pid=$!
    exec 7>mouse.in
}

mouse_say() {
    echo "$1" >&7
}

# Ends the mouse with quit and waits for it.
mouse_stop() {
    mouse_say quit
    exec 7>&-
    wait "$mouse_pid" || fail "the virtual mouse failed: $(cat mouse.err)"
}

# A program folder of its own: the shipped files beside the programs.
program_folder() {
    mkdir -p "$1"
    cp -r "$bin/config.ini" "$bin/Macro_EN.dat" "$bin/Macro_CN.dat" "$bin/skins" "$1/"
}

# Starts Debian's systemd-udevd with the rules of this machine and, in
# /run/udev/rules.d, the rule files given.
udev_start() {
    mkdir -p /run/udev/rules.d
    local rule
    for rule in "$@"; do cp "$rule" /run/udev/rules.d/; done
    /lib/systemd/systemd-udevd --daemon
    udevadm settle --timeout=30
}

# Runs a program as the user nobody, with a home of its own; call it in a
# subshell or in the background (it ends in exec, so $! is the program).
as_nobody() {
    chmod 0755 "$PWD"
    mkdir -p nobody-home
    chown 65534:65534 nobody-home
    exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$PWD/nobody-home" "$@"
}
