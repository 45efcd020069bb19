#!/bin/sh
# Makes the emulated ARM64 machine of the ARM64 tests: an arm64 Debian 12 with
# Debian's Wine and OpenJDK 17, configured inside qemu-system-aarch64 under
# software emulation (no KVM, no binfmt), packed as an initramfs beside
# Debian's arm64 kernel. Built once per machine and cached outside the work
# tree, under a key made of everything that decides its contents; prints the
# cache folder that holds vmlinuz and base.cpio.
#   image.sh            build when missing (about 10 minutes on 2 free cores)
# env: QUENLET_ARM64_CACHE (default /var/cache/quenlet-arm64)
set -e
here=$(cd "$(dirname "$0")" && pwd)
cache=${QUENLET_ARM64_CACHE:-/var/cache/quenlet-arm64}
suite=bookworm
# Wine for the Windows cases; the distribution's default Java (OpenJDK 17 and
# the default-java link) for the Linux ones.
packages=wine,wine64,libwine,kmod,default-jre-headless
key=$( (echo "$suite $packages"; cat "$here/image.sh" "$here/init-build.sh") | sha256sum | cut -c1-16)
out=$cache/$key
if [ -f "$out/base.cpio" ] && [ -f "$out/vmlinuz" ]; then
  echo "$out"
  exit 0
fi
for tool in qemu-system-aarch64 debootstrap cpio; do
  command -v $tool >/dev/null || { echo "image.sh: $tool is missing (scripts/install-deps.sh arm64)" >&2; exit 1; }
done
mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
log() { echo "image.sh: $* ($(date +%T))" >&2; }
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# 1. The arm64 root file system, unpacked only: its packages are configured
#    inside the emulated machine, so the host needs no arm64 emulation.
log "debootstrap --foreign ($mirror)"
debootstrap --foreign --arch=arm64 --variant=minbase --include=$packages \
  $suite "$work/rootfs" "$mirror" >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; exit 1; }

# 2. Debian's arm64 kernel, through a private apt configuration that leaves
#    the host's architectures alone.
log "kernel"
apt=$work/apt
mkdir -p $apt/etc/apt/sources.list.d $apt/etc/apt/apt.conf.d $apt/etc/apt/preferences.d \
  $apt/var/lib/apt/lists/partial $apt/var/cache/apt/archives/partial $apt/var/lib/dpkg "$work/debs"
touch $apt/var/lib/dpkg/status
cat >"$work/apt.conf" <<CONF
Dir "$apt/";
Dir::State::status "$apt/var/lib/dpkg/status";
Dir::Etc::TrustedParts "/etc/apt/trusted.gpg.d/";
Dir::Etc::Trusted "/etc/apt/trusted.gpg";
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
Acquire::Languages "none";
CONF
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources $apt/etc/apt/sources.list.d/
else
  echo "deb $mirror $suite main" >$apt/etc/apt/sources.list
fi
export APT_CONFIG=$work/apt.conf
apt-get -qq update
kernel=$(apt-cache depends linux-image-arm64 | awk '/Depends: linux-image-/{print $2; exit}')
(cd "$work/debs" && apt-get -qq download "$kernel")
unset APT_CONFIG
dpkg-deb -x "$work"/debs/linux-image-*.deb "$work/kernel"
version=$(ls "$work/kernel/lib/modules")

# 3. The build boot: finishes debootstrap, makes the Wine prefix and writes
#    the configured tree as a tar onto a raw virtio disk. Only the two modules
#    that disk needs go in.
root=$work/rootfs
for m in kernel/drivers/virtio/virtio_mmio.ko kernel/drivers/block/virtio_blk.ko; do
  mkdir -p "$root/lib/modules/$version/$(dirname $m)"
  cp "$work/kernel/lib/modules/$version/$m" "$root/lib/modules/$version/$m"
done
# debootstrap --foreign leaves /proc as a link to the host's /proc.
[ -L "$root/proc" ] && rm "$root/proc" && mkdir "$root/proc"
install -m 755 "$here/init-build.sh" "$root/init"
(cd "$root" && find . -xdev | cpio -o -H newc --quiet) >"$work/build.cpio"
rm -rf "$root"
truncate -s 4G "$work/export.img"
log "build boot (configures the packages under emulation)"
qemu-system-aarch64 -M virt -cpu max,pauth-impdef=on -smp 2 -m 4G -nographic -no-reboot -nic none \
  -accel tcg,thread=multi,tb-size=1024 \
  -kernel "$work/kernel/boot/vmlinuz-$version" -initrd "$work/build.cpio" \
  -append "console=ttyAMA0 rdinit=/init panic=-1 quiet" \
  -drive file="$work/export.img",format=raw,if=none,id=d0 -device virtio-blk-device,drive=d0 \
  </dev/null >"$work/build-boot.log" 2>&1 || true
grep '^@@' "$work/build-boot.log" >&2 || true
grep -q '^@@ export rc=0' "$work/build-boot.log" || { echo "image.sh: the build boot failed:" >&2; tail -40 "$work/build-boot.log" >&2; exit 1; }

# 4. The cached image: the configured tree as an uncompressed initramfs (the
#    kernel then needs no block or 9p driver to boot it).
log "packing"
mkdir "$work/base"
tar -C "$work/base" --numeric-owner -xpf "$work/export.img"
rm -f "$work/base/init"
(cd "$work/base" && find . -xdev | cpio -o -H newc --quiet) >"$work/base.cpio"
mkdir -p "$work/out"
mv "$work/base.cpio" "$work/out/"
cp "$work/kernel/boot/vmlinuz-$version" "$work/out/vmlinuz"
cp "$work/build-boot.log" "$work/out/"
rm -rf "$out"
mv "$work/out" "$out"
log "cached in $out"
echo "$out"
