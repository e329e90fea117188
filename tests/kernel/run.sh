#!/usr/bin/env bash
# Runs the Linux programs against a real kernel: Debian's kernel boots under
# QEMU (no KVM needed) with a busybox initramfs that loads the HID, uhid,
# uinput and evdev modules, mounts this machine's / read-only over virtio-9p
# as the guest's root and a scratch folder writable, and runs the checks of
# checks/ there (guest-runner.sh). Prints how long the boot and each check
# took; fails when a check fails or the guest does not finish.
#   tests/kernel/run.sh [BUILD] [CHECK...]
# BUILD is the default preset's build folder (build/default); CHECKs are names
# of checks/*.sh without .sh (all when none is given).
set -euo pipefail
repo=$(cd "$(dirname "$(readlink -f "$0")")/../.." && pwd)
build=$(readlink -f "${1:-$repo/build/default}")
shift || true
kernel_folder=$repo/build/kernel
timeout_seconds=${TARVIK_KERNEL_TIMEOUT:-280}

"$repo/tests/kernel/fetch-kernel.sh" "$kernel_folder"
vmlinuz=$(ls "$kernel_folder"/root/boot/vmlinuz-* | head -n1)
release=${vmlinuz##*/vmlinuz-}
modules=$kernel_folder/root/lib/modules/$release/kernel

# The modules the guest needs, each after the ones it depends on (read from
# the .modinfo section: the package has no modules.dep).
declare -A module_file=()
while IFS= read -r file; do
    name=$(basename "$file" .ko)
    module_file[${name//-/_}]=$file
done < <(find "$modules" -name '*.ko')
ordered=()
declare -A seen=()
add_module() {
    local name=${1//-/_}
    [[ -n "${seen[$name]:-}" ]] && return
    seen[$name]=1
    local file=${module_file[$name]:-}
    if [[ -z "$file" ]]; then
        echo "kernel-tests: module $name is not in $release" >&2
        exit 1
    fi
    local depends
    depends=$(grep -a -o 'depends=[^[:cntrl:]]*' "$file" | head -n1 | cut -d= -f2)
    local dependency
    for dependency in ${depends//,/ }; do
        add_module "$dependency"
    done
    ordered+=("$file")
}
for name in virtio_pci 9pnet_virtio 9p hid uhid hid_generic evdev uinput; do
    add_module "$name"
done

# The initramfs: busybox, the modules in load order, and init.
initramfs_folder=$kernel_folder/initramfs
rm -rf "$initramfs_folder"
mkdir -p "$initramfs_folder"/{bin,modules,proc,sys,dev,host}
cp /bin/busybox "$initramfs_folder/bin/busybox"
ln -s busybox "$initramfs_folder/bin/sh"
: >"$initramfs_folder/modules/order"
for file in "${ordered[@]}"; do
    cp "$file" "$initramfs_folder/modules/"
    basename "$file" >>"$initramfs_folder/modules/order"
done
cp "$repo/tests/kernel/init" "$initramfs_folder/init"
chmod +x "$initramfs_folder/init"
(cd "$initramfs_folder" && find . | busybox cpio -o -H newc 2>/dev/null) >"$kernel_folder/initramfs.cpio"

scratch=$kernel_folder/scratch
rm -rf "$scratch"
mkdir -p "$scratch"
printf '%s\n' "$@" >"$scratch/wanted"

# The guest reads the folders from its command line; 9p shares need no
# spaces in them.
console=$scratch/console.log
started=$SECONDS
status=0
timeout --foreground "$timeout_seconds" qemu-system-x86_64 \
    -accel tcg -smp 2 -m 1536 -nographic -no-reboot -nodefaults -serial stdio \
    -kernel "$vmlinuz" -initrd "$kernel_folder/initramfs.cpio" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 tarvik.repo=$repo tarvik.build=$build" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$scratch,mount_tag=scratch,security_model=none,multidevs=remap" \
    </dev/null | tee "$console" || status=$?
echo "kernel-tests: the guest ran for $((SECONDS - started)) s"
if ((status == 124)); then
    echo "kernel-tests: the guest did not finish within $timeout_seconds s" >&2
    exit 1
fi
if [[ ! -f "$scratch/result" ]]; then
    echo "kernel-tests: the guest left no result (see $console)" >&2
    exit 1
fi
result=$(cat "$scratch/result")
echo "kernel-tests: $result"
# A run that checked nothing has not passed.
[[ "$result" == *" 0 failed"* && "$result" != "0 passed"* ]]
