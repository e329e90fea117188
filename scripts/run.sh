#!/usr/bin/env bash
# Sets up the machine, builds the default Linux build and runs
# "tarvikctl show" on the files shipped beside it. Extra arguments are passed
# on to tarvikctl. Set-up and build messages go to standard error, so standard
# output carries only what tarvikctl prints.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

{
    scripts/setup-debian.sh
    cmake --preset default
    cmake --build --preset default -j2
} >&2

exec build/default/bin/tarvikctl show "$@"
