#!/bin/sh
# PID 1 of a test boot: runs the cases of /t/cases.sh with the image's ready
# Wine prefix, writes their results as a tar onto the results disk /dev/vda,
# and powers the machine off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev
mkdir -p /dev/shm && mount -t tmpfs tmpfs /dev/shm
echo "@@ init reached, uptime=$(cut -d' ' -f1 /proc/uptime)"
# No display driver at all: a message box then returns at once instead of
# waiting for a click that never comes.
sed -i '/"Graphics"="null"/d' /root/.wine/user.reg
export HOME=/root WINEPREFIX=/root/.wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
mkdir -p /results
sh /t/cases.sh >/results/cases.log 2>&1
grep '^@@' /results/cases.log
insmod /lib/modules/*/kernel/drivers/virtio/virtio_mmio.ko
insmod /lib/modules/*/kernel/drivers/block/virtio_blk.ko
i=0
while [ ! -b /dev/vda ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
tar -C /results -cf /dev/vda . && sync
echo "@@ results written rc=$? uptime=$(cut -d' ' -f1 /proc/uptime)"
echo o >/proc/sysrq-trigger
sleep 10
