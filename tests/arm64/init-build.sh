#!/bin/sh
# PID 1 of the image's one build boot: configures the unpacked packages, makes
# the Wine prefix, and writes the configured tree as a tar onto /dev/vda.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
up() { cut -d' ' -f1 /proc/uptime; }
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev
echo "@@ init reached, uptime=$(up)"
/debootstrap/debootstrap --second-stage >/root/second-stage.log 2>&1
rc=$?
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /dev || mount -t devtmpfs dev /dev
echo "@@ second-stage rc=$rc uptime=$(up)"
tail -3 /root/second-stage.log
[ $rc -eq 0 ] || { echo o >/proc/sysrq-trigger; sleep 10; }
rm -rf /debootstrap /var/cache/apt/archives/*.deb /var/lib/apt/lists/* /usr/share/doc/* /usr/share/man/* \
  /usr/share/locale/*
mkdir -p /dev/shm /dev/pts /tmp && mount -t tmpfs tmpfs /dev/shm
chmod 1777 /tmp
export HOME=/root WINEPREFIX=/root/.wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The null display driver: MessageBoxA works without an X server.
mkdir -p $WINEPREFIX
printf 'WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Drivers]\n"Graphics"="null"\n' >$WINEPREFIX/user.reg
wineboot -i </dev/null >/root/wineboot.log 2>&1
rc=$?
wineserver -w
echo "@@ wineboot rc=$rc uptime=$(up) prefix=$(du -sh /root/.wine | cut -f1)"
java -version 2>&1 | head -1
insmod /lib/modules/*/kernel/drivers/virtio/virtio_mmio.ko
insmod /lib/modules/*/kernel/drivers/block/virtio_blk.ko
sleep 1
tar -C / --one-file-system --numeric-owner -cf /dev/vda . && sync
echo "@@ export rc=$? uptime=$(up)"
echo o >/proc/sysrq-trigger
sleep 10
