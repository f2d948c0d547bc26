#!/bin/bash
# The 635 MB tree's rows of large_folders.sh with the image on a slow disk: an ext4 file system on
# a loop device (direct I/O onto a file in /var/tmp) whose writes the block layer holds to
# MIB_PER_SECOND, whoever submits them, page cache writeback included. It gives, when wanted, the
# slow phase that this machine's virtual disk otherwise has only now and then. Needs root and the
# blkio controller of cgroup v1 (its root group's write limit); the flat folders are left out.
#
#   bench/slow_disk.sh QUARREND_BINARY [MIB_PER_SECOND]   (MIB_PER_SECOND defaults to 500)
set -euo pipefail

quarrend=$(realpath "${1:?usage: $0 QUARREND_BINARY [MIB_PER_SECOND]}")
rate=${2:-500}
limits=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
[ -w "$limits" ] || { echo "needs root and cgroup v1's blkio controller ($limits)" >&2; exit 2; }

work=$(mktemp -d /var/tmp/slow-disk-XXXXXX)
loop="" device="" mounted=""
# Every step is tried even when one before it fails, so that no limit, mount or loop device is left.
cleanup() {
    [ -z "$device" ] || echo "$device 0" >"$limits" || true
    [ -z "$mounted" ] || umount "$mounted" || true
    [ -z "$loop" ] || losetup -d "$loop" || true
    rm -rf "$work"
}
trap cleanup EXIT

truncate -s 4G "$work/disk.img"
loop=$(losetup --direct-io=on -f --show "$work/disk.img")
mkfs.ext4 -q -F "$loop"
mkdir "$work/mnt"
mount "$loop" "$work/mnt"
mounted=$work/mnt
device=$(cat "/sys/block/$(basename "$loop")/dev")
echo "$device $((rate << 20))" >"$limits"
echo "disk: ext4 on $loop, writes held to $rate MiB/s"

# SIZES of a blank: no flat folders, only the tree's rows.
DISK_TMPDIR=$work/mnt bash "$(dirname "$0")/large_folders.sh" "$quarrend" " "
