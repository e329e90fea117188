#!/usr/bin/env bash
# Fetches Debian's kernel package (linux-image-amd64's current image) from the
# archive into FOLDER and unpacks it there, never installing it: FOLDER/root
# then holds boot/vmlinuz-* and lib/modules/*. Does nothing when it is there.
#   fetch-kernel.sh FOLDER
set -euo pipefail
folder=$1
if compgen -G "$folder/root/boot/vmlinuz-*" >/dev/null; then
    echo "fetch-kernel: $(basename "$folder"/root/boot/vmlinuz-*) is there"
    exit 0
fi
mkdir -p "$folder/download"
cd "$folder/download"
# The meta package names the image package of the current kernel.
image=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n1)
if [[ -z "$image" ]]; then
    echo "fetch-kernel: apt-cache does not know linux-image-amd64 (run apt-get update)" >&2
    exit 1
fi
# apt drops its privileges to _apt for downloads: give it a folder it may write.
chmod 0777 .
apt-get download -q "$image" 2>&1 | grep -v 'unsandboxed' || true
package=$(ls "$image"_*.deb)
rm -rf ../root.partial
mkdir ../root.partial
# Only the kernel and the module folders the guest loads from.
dpkg-deb --fsys-tarfile "$package" | tar -x -C ../root.partial --wildcards \
    './boot/vmlinuz-*' './lib/modules/*/kernel/drivers/hid/*' \
    './lib/modules/*/kernel/drivers/input/*' './lib/modules/*/kernel/drivers/virtio/*' \
    './lib/modules/*/kernel/fs/9p/*' './lib/modules/*/kernel/fs/netfs/*' \
    './lib/modules/*/kernel/fs/fscache/*' './lib/modules/*/kernel/net/9p/*'
mv ../root.partial ../root
rm -f "$package"
echo "fetch-kernel: unpacked $image"
