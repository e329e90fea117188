# The shipped udev rule applies to the uhid mouse's hidraw node, in both
# interface layouts, and to /dev/uinput, and to no other hidraw node.
set -euo pipefail
source "$TARVIK_REPO/tests/kernel/lib.sh"
rule=$TARVIK_BUILD/packaging/udev/70-tarvik-mouse.rules
[[ -f $rule ]] || fail "no generated rule at $rule"
udev_start "$rule"

tagged() {
    udevadm info --query=property --name="$1" | grep -Eq '^(CURRENT_)?TAGS=.*:uaccess:'
}
udevadm trigger --action=add --subsystem-match=misc --sysname-match=uinput
udevadm settle --timeout=30
tagged /dev/uinput || fail "/dev/uinput is not tagged uaccess: $(udevadm info --name=/dev/uinput)"

for layout in shared separate; do
    mouse_start --uhid --layout "$layout"
    wait_for_line mouse.out '^plugged$'
    # The separate layout's three devices come one after another: settling
    # before the last one's event would leave it unprocessed.
    expected=1
    [[ $layout == separate ]] && expected=3
    wait_for_nodes "$expected"
    udevadm settle --timeout=30
    mapfile -t nodes < <(mouse_nodes)
    ((${#nodes[@]} > 0)) || fail "no hidraw node of the $layout mouse"
    for node in "${nodes[@]}"; do
        tagged "$node" || fail "$node of the $layout mouse is not tagged uaccess: $(udevadm info --name="$node")"
    done
    mouse_stop
    echo "$layout: ${nodes[*]} tagged uaccess"
done

# Another vendor's device gets nothing: the mouse's IDs changed by one.
sed 's/:18F8:0F99/:18F8:0F98/' "$rule" >other.rules
sed 's/:18F8:0F98/:18F8:0F99/' other.rules | cmp -s - "$rule" || fail "the rule names the IDs otherwise than expected"
