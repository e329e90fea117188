#!/bin/bash
# Runs in the guest: each check of checks/ (or those named in SCRATCH/wanted)
# in a fresh folder, with its output kept in SCRATCH/NAME.log, and says how
# long each took. Leaves "N passed, N failed" in SCRATCH/result.
#   guest-runner.sh REPO BUILD SCRATCH
set -uo pipefail
repo=$1
build=$2
scratch=$3
export TARVIK_REPO=$repo TARVIK_BIN=$build/bin TARVIK_BUILD=$build
wanted=()
mapfile -t wanted < <(grep -v '^$' "$scratch/wanted")
passed=0
failed=0
now() { cut -d' ' -f1 /proc/uptime; }
for script in "$repo"/tests/kernel/checks/*.sh; do
    name=$(basename "$script" .sh)
    if ((${#wanted[@]} > 0)) && [[ ! " ${wanted[*]} " == *" $name "* ]]; then
        continue
    fi
    work=$(mktemp -d "/tmp/$name.XXXXXX")
    start=$(now)
    # A session of its own, so that whatever the check leaves running (a
    # virtual mouse after a failure) ends with it.
    setsid bash -c 'cd "$1" && exec timeout 120 bash "$2"' check "$work" "$script" \
        >"$scratch/$name.log" 2>&1 &
    check_pid=$!
    wait "$check_pid"
    status=$?
    kill -KILL -- "-$check_pid" 2>/dev/null
    took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
    if ((status == 0)); then
        passed=$((passed + 1))
        echo "check $name: passed in $took s"
    else
        failed=$((failed + 1))
        echo "check $name: FAILED (status $status) in $took s; its output:"
        sed 's/^/    /' "$scratch/$name.log"
    fi
    rm -rf "$work"
done
echo "$passed passed, $failed failed" | tee "$scratch/result"
# As the guest's first process, end the machine.
if (($$ == 1)); then
    sync
    exec /bin/busybox poweroff -f
fi
