#!/bin/sh
# Creates the Wine prefix that the Windows programs of a cross build run in.
# WINEPREFIX and the other Wine settings come from the caller's environment
# (the toolchain file's TARVIK_WINE_ENV). Wine's own output goes to a log file
# beside the prefix: the build tool would otherwise wait on the pipes that
# Wine's background services keep open.
set -eu

: "${WINEPREFIX:?WINEPREFIX must name the prefix to create}"
log="$WINEPREFIX.log"

# A server left running for an earlier prefix of this folder would keep
# serving the files about to be removed.
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"

# Managed=N: without a window manager, every DestroyWindow would otherwise
# wait about two seconds for one. "wineserver -w" waits until the registry is
# written to disk.
if ! {
    wineboot --init &&
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
        wineserver -w
} >"$log" 2>&1 </dev/null; then
    echo "Setting up the Wine prefix $WINEPREFIX failed; Wine said:" >&2
    cat "$log" >&2
    exit 1
fi
touch "$WINEPREFIX/.tarvik-ready"
