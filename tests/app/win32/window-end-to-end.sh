#!/bin/sh
# tarvik-mouse.exe under Wine against the Linux-built tarvik-virtual-mouse,
# reached over loopback TCP, on an X display of its own. Run after both
# builds (scripts/test.sh does):
#
#   window-end-to-end.sh WINDOWS_BUILD LINUX_BUILD [SCREENSHOT.png]
#
# Checks: tarvikctl.exe sends reports the mouse prints; tarvik-mouse.exe
# sends the configuration, shows a window titled "TARVIK GAMING MOUSE", a
# second start exits 0, and ending the first closes the link. Exit 77
# (skipped) without Xvfb or Wine.
set -u

windows=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb wine xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped" >&2
        exit 77
    fi
done

work=$(mktemp -d)
export WINEPREFIX="$windows/wine-window-e2e" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mouse=""
program=""
xvfb=""
stop() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    [ -n "$mouse" ] && kill "$mouse" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- virtual mouse said:" >&2
    cat "$work/mouse.out" >&2
    echo "--- tarvik-mouse said:" >&2
    cat "$work/program.err" >&2 2>/dev/null
    exit 1
}
# Waits up to 20 s for a pattern in a file.
await() {
    tries=0
    until grep -q "$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -gt 200 ] && return 1
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 </dev/null &
xvfb=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && fail "Xvfb did not start"
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
if [ ! -e "$WINEPREFIX/.tarvik-ready" ]; then
    sh "$here/../../../cmake/init-wine-prefix.sh" || exit 1
fi
(exec >/dev/null 2>&1 </dev/null; wineserver -k; wineserver -p && wineboot)

# The shipped files in a folder of the test's own.
mkdir "$work/app"
cp -r "$windows/bin/config.ini" "$windows/bin/Macro_EN.dat" "$windows/bin/Macro_CN.dat" \
    "$windows/bin/skins" "$work/app/"
mkfifo "$work/mouse.in"
"$linux/bin/tarvik-virtual-mouse" "$work/mouse.sock" <"$work/mouse.in" >"$work/mouse.out" 2>&1 &
mouse=$!
exec 4>"$work/mouse.in"
await "$work/mouse.out" "listening" || fail "the virtual mouse did not start"
address="Z:$work/mouse.sock"

# tarvikctl.exe: a report sent through the TCP link is printed.
wine "$windows/bin/tarvikctl.exe" --folder "Z:$work/app" --virtual-mouse "$address" send \
    >"$work/ctl.out" 2>&1 || fail "tarvikctl.exe send failed: $(cat "$work/ctl.out")"
await "$work/mouse.out" "^feature 07" || fail "tarvikctl.exe sent no feature report"
: >"$work/mouse.out"

# The window program: the configuration goes to the mouse, the window shows.
wine "$windows/bin/tarvik-mouse.exe" --folder "Z:$work/app" --virtual-mouse "$address" \
    >"$work/program.out" 2>"$work/program.err" &
program=$!
await "$work/mouse.out" "^connected" || fail "tarvik-mouse.exe did not connect"
await "$work/mouse.out" "^feature 07" || fail "tarvik-mouse.exe sent no configuration"
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"TARVIK GAMING MOUSE"'; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && fail "no window titled TARVIK GAMING MOUSE"
    sleep 0.1
done
if [ -n "$screenshot" ]; then
    sleep 1
    python3 "$here/x-screenshot.py" "$screenshot" || echo "no screenshot taken" >&2
fi

# A second start shows the first one's window and ends with 0.
wine "$windows/bin/tarvik-mouse.exe" --folder "Z:$work/app" --virtual-mouse "$address" \
    >/dev/null 2>&1 || fail "the second start did not exit 0"
kill -0 "$program" 2>/dev/null || fail "the first start ended after the second"

# Unplugged: the program ends at once, with status 1.
echo unplug >&4
wait "$program"
status=$?
program=""
[ "$status" -eq 1 ] || fail "after the unplug tarvik-mouse.exe ended with $status"
grep -q "^disconnected" "$work/mouse.out" || fail "the link was not closed"
exec 4>&-
wait "$mouse"
[ -e "$work/mouse.sock.tcp" ] && fail "the entrance file was left behind"
echo "PASS"
