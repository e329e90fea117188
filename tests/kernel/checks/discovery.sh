# The uhid mouse is found by its IDs and collections in both interface
# layouts, and the whole send step reaches it byte for byte as it reaches the
# socket mouse that the unit tests stand on.
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"

# The reference: the same send to the mouse at a socket.
program_folder reference
mkfifo reference.in
"$bin/tarvik-virtual-mouse" "$PWD/mouse.sock" <reference.in >reference.out 2>/dev/null &
reference_pid=$!
exec 6>reference.in
for _ in $(seq 100); do [[ -S mouse.sock ]] && break; sleep 0.05; done
"$bin/tarvikctl" --folder reference --virtual-mouse "$PWD/mouse.sock" send
echo quit >&6
wait "$reference_pid"
grep '^feature' reference.out >reference.features
(($(wc -l <reference.features) > 8)) || fail "the reference send wrote only: $(cat reference.out)"

for layout in shared separate; do
    nodes=1
    [[ $layout == separate ]] && nodes=3
    mouse_start --uhid --layout "$layout"
    wait_for_line mouse.out '^plugged$'
    wait_for_nodes "$nodes"
    program_folder "$layout"
    "$bin/tarvikctl" --folder "$layout" send || fail "send to the $layout mouse failed"
    mouse_stop
    grep '^feature' mouse.out >"$layout.features" || true
    diff -u reference.features "$layout.features" ||
        fail "the $layout mouse got other feature reports than the socket mouse"
    wait_for_nodes 0
    echo "$layout: $(wc -l <"$layout.features") feature reports, the same bytes"
done
