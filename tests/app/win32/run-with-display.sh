#!/bin/sh
# Runs a Windows test program under Wine with an X display of its own, for
# tests that need real windows (Wine creates none without a display).
#
#   run-with-display.sh PREFIX PROGRAM [ARGUMENTS...]
#
# Wine takes its display when its desktop starts, so these tests cannot share
# the wineserver of the other tests, which runs without one: they run in a
# prefix of their own (created here the first time, about 12 s), with a
# wineserver that lives as long as the program. Xvfb picks a free display
# number itself. Exit 77 (skipped) without Xvfb.
set -u

prefix=$1
shift
here=$(dirname "$0")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed: the window tests need it" >&2
    exit 77
fi

number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 </dev/null &
xvfb=$!
stop() {
    wineserver -k >/dev/null 2>&1
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -f "$number"
}
trap stop EXIT
tries=0
while [ ! -s "$number" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(cat "$number")"

if [ ! -e "$prefix/.tarvik-ready" ]; then
    sh "$here/../../../cmake/init-wine-prefix.sh" || exit 1
fi
# Wine's services keep the output of the process that starts them open; they
# start here with theirs sent to /dev/null, so the test's runner is not kept
# waiting.
(exec >/dev/null 2>&1 </dev/null; wineserver -k; wineserver -p && wineboot)
wine "$@"
