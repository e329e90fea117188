# The kernel gives the nodes the programs need.
set -euo pipefail
for node in /dev/uhid /dev/uinput; do
    [[ -c $node ]] || { echo "no $node"; exit 1; }
done
