#!/usr/bin/env bash
# Smoke run of one fuzz target:
#   smoke-run.sh <fuzzer> <work folder> <seconds> [<seed file or folder>...]
# Runs every seed once (the seed corpus and the shipped files), then fuzzes for
# the given seconds starting from them. Fails on a crash, a leak, a timeout or
# a broken invariant; an input found by fuzzing is kept in <work folder>/artifacts.
# The full output is in <work folder>/log; its end is printed on failure.
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3
shift 3

rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
# One flat folder of seeds; names keep their source path, since the two
# languages' folders hold files of the same names.
for seed in "$@"; do
    if [[ -d "$seed" ]]; then
        files=("$seed"/*)
    else
        files=("$seed")
    fi
    for file in "${files[@]}"; do
        [[ -f "$file" ]] || continue
        cp "$file" "$work/seeds/$(basename "$(dirname "$file")")_$(basename "$file")"
    done
done

# Undefined behaviour (a signed overflow, a bad shift) fails the run too; the
# build only instruments it, and the sanitizer would go on after reporting.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

log=$work/log
fail() {
    tail -n 40 "$log"
    echo "smoke-run: $(basename "$fuzzer") failed $1" >&2
    exit 1
}
common=(-artifact_prefix="$work/artifacts/" -timeout=10)

shopt -s nullglob
seeds=("$work/seeds"/*)
: >"$log"
if ((${#seeds[@]} > 0)); then
    "$fuzzer" "${common[@]}" "${seeds[@]}" >>"$log" 2>&1 || fail "on a seed (the last one run above)"
fi
"$fuzzer" "${common[@]}" -max_total_time="$seconds" "$work/corpus" "$work/seeds" >>"$log" 2>&1 ||
    fail "while fuzzing; the input is kept in $work/artifacts"

runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -n 1 || true)
echo "smoke-run: $(basename "$fuzzer"): ${#seeds[@]} seeds passed; ${runs:-no summary} in ${seconds} s"
