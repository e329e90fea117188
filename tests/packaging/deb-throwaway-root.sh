#!/usr/bin/env bash
# deb-throwaway-root.sh PACKAGE.deb
#
# Tries the Debian package the way a user gets it, without changing this
# machine: an overlay over / whose changes go to a tmpfs, entered with chroot,
# is the throwaway root. In it the package is installed with dpkg; an
# ordinary test user starts the installed tarvik-mouse under an X server of
# its own (Xvfb) against the installed tarvik-virtual-mouse; the user's files
# must appear in the user's XDG_CONFIG_HOME, the configuration must reach the
# virtual mouse, and tarvikctl must reach the running window; the shipped files
# must stay as installed. Then the package is purged and nothing of it may be
# left under /usr, /etc or in dpkg's records. Needs root (mount, chroot).
#
# Prints the time from the start of the install to the window's first paint.
set -euo pipefail

deb=$(readlink -f "$1")
if ((EUID != 0)); then
    echo "deb-throwaway-root: needs root to mount the throwaway root" >&2
    exit 1
fi

top=$(mktemp -d /tmp/tarvik-deb-root.XXXXXX)
root=$top/root
cleanup() {
    # The chroot's processes end with it; then every mount goes, innermost first.
    if [[ -d $root/proc ]]; then
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]] && kill -9 "$pid" 2>/dev/null
        done
    fi
    sleep 0.2
    for mount in $(grep -o " $top[^ ]*" /proc/self/mounts | sort -r); do
        umount -l "$mount" 2>/dev/null || true
    done
    rmdir "$top" 2>/dev/null || true
}
trap cleanup EXIT

mount -t tmpfs -o size=2g tmpfs "$top"
mkdir "$top/upper" "$top/work" "$root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
chmod 1777 "$root/tmp"
cp "$deb" "$root/tmp/package.deb"

cat >"$root/tmp/inside.sh" <<'INSIDE'
set -euo pipefail
fail() { echo "deb-throwaway-root: $*" >&2; exit 1; }
now() { date +%s.%N; }
user=tarvik-test

# Nothing of the program may be here before the install.
command -v tarvik-mouse >/dev/null && fail "tarvik-mouse is installed already"

start=$(now)
dpkg -i /tmp/package.deb >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg -i failed"; }
installed=$(now)
dpkg --audit || fail "dpkg --audit reports a problem"
for file in /usr/bin/tarvik-mouse /usr/bin/tarvikctl /usr/bin/tarvik-virtual-mouse \
    /usr/share/tarvik-mouse/config.ini /usr/share/tarvik-mouse/Macro_EN.dat \
    /usr/share/tarvik-mouse/skins/main_normal.jpg /usr/lib/udev/rules.d/70-tarvik-mouse.rules \
    /usr/lib/modules-load.d/tarvik-mouse.conf; do
    [[ -e $file ]] || fail "$file was not installed"
done

useradd --create-home --shell /bin/sh "$user"
home=/home/$user
runtime=/tmp/runtime-$user
install -d -m 0700 -o "$user" -g "$user" "$runtime"
config=$home/settings
as_user() {
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" \
        XDG_RUNTIME_DIR="$runtime" DISPLAY=":$display" LANG=C.UTF-8 "$@"
}

# An X server of the test's own: the display number is the first free one.
exec 3<> <(:)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >/tmp/xvfb.log 2>&1 &
read -r -t 10 display <&3 || fail "Xvfb did not start"

# The virtual mouse ends at the end of its input: keep that open.
as_user sh -c "tail -f /dev/null | exec tarvik-virtual-mouse $runtime/mouse.sock" \
    >/tmp/mouse.log 2>&1 &
for _ in $(seq 100); do [[ -S $runtime/mouse.sock ]] && break; sleep 0.05; done
[[ -S $runtime/mouse.sock ]] || fail "the virtual mouse did not start"

as_user env TARVIK_REPORT_FIRST_PAINT=1 tarvik-mouse --virtual-mouse "$runtime/mouse.sock" \
    >/tmp/window.log 2>&1 &
window=$!
wait_for() {  # FILE TEXT SECONDS
    for _ in $(seq $(($3 * 20))); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
wait_for /tmp/window.log "first paint" 60 || { cat /tmp/window.log; fail "the window never painted"; }
painted=$(now)
# The first send step: configuration 1's fire time is the last report.
wait_for /tmp/mouse.log "feature 07 12" 20 || { cat /tmp/mouse.log; fail "no configuration reached the mouse"; }

# The user's files, from the shipped defaults, in the user's XDG_CONFIG_HOME.
for name in config.ini Macro_EN.dat Macro_CN.dat; do
    [[ -f $config/tarvik-mouse/$name ]] || fail "no $name in $config/tarvik-mouse"
    [[ $(stat -c %U "$config/tarvik-mouse/$name") == "$user" ]] || fail "$name is not the user's"
done

# tarvikctl reaches the running window, which sends configuration 2 and keeps
# the choice in the user's file.
reports=$(grep -c '^feature' /tmp/mouse.log)
as_user tarvikctl --virtual-mouse "$runtime/mouse.sock" select 2 || fail "tarvikctl select 2 failed"
grep -q '^CurConfig=2' "$config/tarvik-mouse/config.ini" || fail "the choice is not in the user's config.ini"
for _ in $(seq 100); do
    (($(grep -c '^feature' /tmp/mouse.log) > reports)) && break
    sleep 0.05
done
(($(grep -c '^feature' /tmp/mouse.log) > reports)) || fail "configuration 2 did not reach the mouse"
as_user tarvikctl paths | grep -qx "user folder: $config/tarvik-mouse" || fail "tarvikctl paths names another folder"

# The job is a subshell running runuser, which waits for the program: the
# signal goes to the program itself, found among the job's descendants.
descendant() {  # PID NAME
    local child
    for child in $(pgrep -P "$1"); do
        if [[ $(cat "/proc/$child/comm" 2>/dev/null) == "$2" ]]; then
            echo "$child"
            return 0
        fi
        descendant "$child" "$2" && return 0
    done
    return 1
}
program=$(descendant "$window" tarvik-mouse) || fail "tarvik-mouse is not running"
kill -TERM "$program"
wait "$window" || fail "the window did not end cleanly: $(cat /tmp/window.log)"
grep -q "feature 07 20" /tmp/mouse.log || fail "the window did not say goodbye to the mouse"

# The Depends hold: every library the installed programs and Qt's X11
# platform plugin load comes from a package that the package's dependencies
# reach (this root has more installed than a user's machine, so a library
# found is not enough). One dpkg -S for all, under each name a library may
# have on a merged /usr.
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances tarvik-mouse | grep -v '^ ' | sort -u)
for fixed in fonts-wqy-zenhei fonts-dejavu-core xdg-utils; do
    grep -qx "$fixed" <<<"$closure" || fail "$fixed is not among the dependencies"
done
plugin=$(ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so)
libraries=$(ldd /usr/bin/tarvik-mouse /usr/bin/tarvikctl /usr/bin/tarvik-virtual-mouse "$plugin" |
    awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | sort -u)
declare -A owners=()
while IFS= read -r line; do
    owners[${line#*: }]=${line%%:*}
done < <(for library in $libraries; do
    printf '%s\n' "$library" "/usr$library" "$(readlink -f "$library")"
done | sort -u | xargs dpkg -S 2>/dev/null || true)
for library in $libraries; do
    owner=${owners[$library]:-${owners[/usr$library]:-${owners[$(readlink -f "$library")]:-}}}
    [[ -n $owner ]] || fail "no package holds $library"
    grep -qx "$owner" <<<"$closure" || fail "$library ($owner) is not among the dependencies"
done

# The shipped files are as installed: the program wrote nothing under /usr.
dpkg --verify tarvik-mouse || fail "files of the package changed"

dpkg --purge tarvik-mouse >>/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg --purge failed"; }
left=$(find /usr /etc /var/lib/dpkg /var/lib/systemd -xdev \( -iname '*tarvik*' -o -iname "*TarvikMouse*" \) 2>/dev/null || true)
[[ -z $left ]] || fail "left after purge: $left"
dpkg-query -W tarvik-mouse >/dev/null 2>&1 && fail "dpkg still knows the package"

awk -v a="$start" -v b="$installed" -v c="$painted" \
    'BEGIN { printf "deb-throwaway-root: install %.2f s, install to first paint %.2f s\n", b - a, c - a }'
echo "deb-throwaway-root: installed, ran as $user, purged: nothing left"
INSIDE

chroot "$root" /bin/bash /tmp/inside.sh
