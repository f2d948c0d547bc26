#!/bin/bash
# Large files onto an image recorder on XFS and Btrfs, where the kernel's copy of a file on the same
# file system becomes shared extents of it, against ext4 and tmpfs, which copy every byte. Per file
# system, one run each: quarrend's wall seconds less its 1 s of service pauses; the same for a folder
# of one small file (what any run costs: starting, staging, laying out, closing); the large files'
# own cost per GB (the first less the second, per GB of files); the final fsync of the image (from
# strace -T, in a second run of the large files); the image's blocks that filefrag reports shared,
# and `cp --reflink=always` of the same files for comparison. The image is then read back with bsdtar
# and compared with the sources.
#
# Needs root (loop devices), mkfs.xfs, mkfs.btrfs, filefrag, strace and bsdtar.
#
#   bench/shared_extents.sh QUARREND_BINARY [FILES] [MEGABYTES_EACH]
#   (FILES defaults to 2, MEGABYTES_EACH to 300: an image recorder holds at most about 700 MB)
set -euo pipefail

quarrend=${1:?usage: $0 QUARREND_BINARY [FILES] [MEGABYTES_EACH]}
files=${2:-2}
each=${3:-300}
service_pause=1.0
work=$(mktemp -d "${DISK_TMPDIR:-/var/tmp}/shared-bench-XXXXXX")
points=()
shm_place=""
cleanup() {
    for point in "${points[@]}"; do umount "$point" 2>/dev/null || true; done
    [ -z "$shm_place" ] || rm -rf "$shm_place"
    rm -rf "$work"
}
trap cleanup EXIT

# Sets `place` to a folder of `kind` that holds the sources and the image: a loop file system, a
# folder on tmpfs, or one on the file system of DISK_TMPDIR (ext4 here).
make_place() {
    local kind=$1
    place=$work/$kind
    mkdir -p "$place"
    case $kind in
        xfs | btrfs)
            truncate -s $(((files * each * 3 + 512) << 20)) "$work/$kind.img"
            "mkfs.$kind" -q -f "$work/$kind.img" >/dev/null
            mount -o loop "$work/$kind.img" "$place"
            points+=("$place")
            ;;
        tmpfs) place=$(mktemp -d /dev/shm/shared-bench-XXXXXX) && shm_place=$place ;;
    esac
}

printf '%-7s %9s %8s %8s %9s %9s %14s %9s\n' "fs" "quarrend" "-1 s" "1 file" "s per GB" "fsync s" "shared blocks" \
    "cp reflink"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for kind in xfs btrfs ext4 tmpfs; do
    make_place "$kind"
    mkdir -p "$place/tree" "$place/one" "$place/config/quarrend/dosdevices"
    echo "one small file" >"$place/one/small.txt"
    ln -s "$place/out.iso" "$place/config/quarrend/dosdevices/x:"
    for ((i = 1; i <= files; i++)); do head -c $((each << 20)) /dev/urandom >"$place/tree/large$i.bin"; done
    sync
    sleep 1
    one_start=$(date +%s.%N)
    XDG_CONFIG_HOME=$place/config "$quarrend" -nologo -r:x "$place/one" >/dev/null
    one_end=$(date +%s.%N)
    rm -f "$place/out.iso"
    sync
    sleep 1
    start=$(date +%s.%N)
    XDG_CONFIG_HOME=$place/config "$quarrend" -nologo -r:x "$place/tree" >/dev/null
    end=$(date +%s.%N)
    # The final fsync, from a second run of the same files, traced.
    mv "$place/out.iso" "$place/first.iso"
    XDG_CONFIG_HOME=$place/config strace -f --seccomp-bpf -T -e trace=fsync -o "$work/strace.txt" \
        "$quarrend" -nologo -r:x "$place/tree" >/dev/null
    rm -f "$place/out.iso"
    mv "$place/first.iso" "$place/out.iso"
    fsync_seconds=$(awk -F'<' '/fsync\(/ && !/resumed/ { gsub(/>/, "", $2); if ($2 + 0 > max) max = $2 + 0 } END { printf "%.3f", max }' "$work/strace.txt")
    shared=$({ filefrag -v "$place/out.iso" 2>/dev/null || true; } | awk -F: '/shared/ && $1 ~ /^ *[0-9]+$/ { total += $4 } END { print total + 0 }')
    cp_start=$(date +%s.%N)
    cp --reflink=always "$place/tree/large1.bin" "$place/reflinked.bin" 2>/dev/null && cp_end=$(date +%s.%N) || cp_end=""
    reflink=$([ -n "$cp_end" ] && awk -v a="$cp_start" -v b="$cp_end" 'BEGIN { printf "%.3f", b - a }' || echo "-")
    mkdir "$work/read"
    bsdtar -xf "$place/out.iso" -C "$work/read"
    for ((i = 1; i <= files; i++)); do cmp -s "$place/tree/large$i.bin" "$work/read/tree/large$i.bin" || { echo "large$i.bin differs on $kind" >&2; exit 1; }; done
    rm -rf "$work/read"
    awk -v k="$kind" -v a="$start" -v b="$end" -v oa="$one_start" -v ob="$one_end" -v p="$service_pause" \
        -v gb="$(awk -v n="$files" -v e="$each" 'BEGIN { print n * e / 1024 }')" \
        -v f="$fsync_seconds" -v s="$shared" -v r="$reflink" 'BEGIN {
        net = b - a - p; one = ob - oa - p
        printf "%-7s %9.2f %8.2f %8.2f %9.2f %9s %14s %9s\n", k, b - a, net, one, (net - one) / gb, f, s, r }'
    case $kind in xfs | btrfs) umount "$place" && rm -f "$work/$kind.img" ;; *) rm -rf "$place" ;; esac
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
