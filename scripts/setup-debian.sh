#!/usr/bin/env bash
# scripts/setup-debian.sh [run|test]
#
# Installs, from Debian's archive, the packages this project needs on
# Debian 12. "run" (scripts/run.sh): what building and running the Linux
# program needs. "test" (scripts/test.sh, and the default): everything for
# the tests as well: Xvfb and window managers, the Windows cross build with
# Wine, the benchmarks, the fuzzers and the package checks. Safe to run
# again: packages already present are left alone, and when nothing is missing
# nothing is fetched.
set -euo pipefail

build_and_run=(
    # Build; ccache makes rebuilds in a second checkout or build folder cheap
    cmake ninja-build g++ pkgconf ccache
    # The default build configures its unit tests too (GoogleTest's headers)
    libgtest-dev libgmock-dev
    # python3 draws the programs' icons at build time
    python3
    # Linux backends and front end: evdev and uinput, X11 with XTest and
    # the shape extension (window tests), XInput 2 (the keyboard capture's
    # key sources, the pointer's libinput properties),
    # libjpeg-turbo for the skin images, Qt 6
    libevdev-dev libx11-dev libxext-dev libxtst-dev libxi-dev libjpeg62-turbo-dev qt6-base-dev
    # The keyboard layout in force (keymaps compiled from names, the X
    # server's keymap, and the Wayland compositor's)
    libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev
    # Qt's Wayland platform, for a Wayland session
    qt6-wayland
    # A CJK font for the Chinese texts; the window's English text font where
    # Consolas is missing
    fonts-wqy-zenhei fonts-dejavu-core
    # xdg-open, for the web-site button and the programs a button launches
    xdg-utils
)
tests=(
    # GoogleTest's sources, for the Windows cross build; an X server of the
    # tests' own
    googletest xvfb xauth
    # The Windows window's end-to-end test finds it on the X display; trying
    # the window by hand under Xvfb: clicks and the X server's key state.
    # python3 runs that test
    x11-utils xdotool xinput
    # setxkbmap: the keyboard layout tests switch the test X server's layout
    x11-xkb-utils
    # The Linux window's end-to-end tests under a real window manager and a
    # real tray host (hide to tray, the tray menu, iconify)
    openbox trayer
    # The Linux window's end-to-end tests on Wayland: weston runs as a client
    # of the test's X server, the window runs on Qt's Wayland platform
    weston
    # GSettings, to apply the pointer speed in GNOME (its schemas are what
    # the tests set through a key file of their own)
    libglib2.0-bin gsettings-desktop-schemas
    # A bus of its own for the test of the sleep signals
    dbus
    # Windows cross build (posix thread model) and Wine to run it
    g++-mingw-w64-x86-64-posix wine wine64
    # The Windows installer (makensis)
    nsis
    # Benchmarks (bench preset) and libFuzzer targets (fuzz preset)
    libbenchmark-dev clang libclang-rt-14-dev
    # The Linux install and its Debian package: dpkg-shlibdeps (dpkg-dev) and
    # file for CPack, the desktop entry's and AppStream's validators, lintian
    dpkg-dev file desktop-file-utils appstream lintian
    # Real-kernel tests: Debian's kernel boots under QEMU with a busybox
    # initramfs; systemd-udevd runs in the guest (the kernel itself is fetched
    # into the build folder, never installed)
    qemu-system-x86 busybox-static udev
)

case "${1:-test}" in
    run) packages=("${build_and_run[@]}") ;;
    test) packages=("${build_and_run[@]}" "${tests[@]}") ;;
    *)
        echo "usage: setup-debian.sh [run|test]" >&2
        exit 2
        ;;
esac

# One dpkg query for all; a package dpkg has never heard of is not listed.
declare -A installed=()
while read -r package state; do
    [[ "$state" == "install ok installed" ]] && installed[$package]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    [[ -n "${installed[$package]:-}" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    echo "setup-debian: all ${#packages[@]} packages are installed."
    exit 0
fi

if ! command -v apt-get >/dev/null; then
    echo "setup-debian: apt-get not found; this script is for Debian 12." >&2
    exit 1
fi
sudo=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
        echo "setup-debian: run as root to install: ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi

echo "setup-debian: installing ${missing[*]}"
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)
"${apt[@]}" update
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
