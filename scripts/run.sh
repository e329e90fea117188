#!/usr/bin/env bash
# Sets up the machine, builds the default Linux build and starts the window,
# tarvik-mouse. When no TARVIK mouse is plugged in, a virtual mouse
# (tarvik-virtual-mouse) stands in for it, so that the whole program can be
# tried. Without a display it prints the current configuration instead
# (tarvikctl show; extra arguments go to it). Set-up and build messages go to
# standard error.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

{
    scripts/setup-debian.sh run
    cmake --preset default
    # Only the programs and their files: the tests are scripts/test.sh's.
    cmake --build --preset default -j2 --target tarvik-mouse tarvikctl tarvik-virtual-mouse runtime_files
} >&2

bin=build/default/bin
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): here is the configuration instead of the window" >&2
    exec "$bin/tarvikctl" show "$@"
fi

# The mouse's hidraw nodes name its vendor and product IDs.
if grep -qs 'HID_ID=0003:000018F8:00000F99' /sys/class/hidraw/*/device/uevent; then
    exec "$bin/tarvik-mouse"
fi

folder=$(mktemp -d)
trap 'kill "$mouse" 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
# The virtual mouse ends at the end of its input: keep that open.
tail -f /dev/null | "$bin/tarvik-virtual-mouse" "$folder/mouse.sock" >/dev/null &
mouse=$!
for _ in $(seq 100); do
    [[ -S "$folder/mouse.sock" ]] && break
    sleep 0.05
done
echo "run.sh: no TARVIK mouse is plugged in: a virtual mouse at $folder/mouse.sock stands in for it" >&2
"$bin/tarvik-mouse" --virtual-mouse "$folder/mouse.sock"
