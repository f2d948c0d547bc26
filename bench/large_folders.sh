#!/bin/bash
# Large flat folders and a 635 MB tree: quarrend against genisoimage and xorriso (Joliet and Rock
# Ridge, as quarrend writes them). Prints, one run per row, wall seconds and peak resident memory:
#   - folders of 10,000 / 30,000 / 100,000 empty files, staged as the folder and as "folder/*"
#     (the peers take the same entries through -path-list), images on tmpfs;
#   - the 635 MB tree (4 x 100 MB and 20,000 small files in 200 folders), image on tmpfs, and image on
#     disk, where the peers are followed by `sync -d` of their image (quarrend makes its image durable
#     itself) and the limit is `dd conv=fdatasync` of as many bytes as quarrend's image; after each,
#     the same write with -verify, and what the verification added to it; `tar cf` of the tree onto
#     tmpfs; dd's time split into filling the page cache and its fdatasync; and the overlap:
#     quarrend on disk over the larger of quarrend on tmpfs and dd (1.00 when the durable write runs
#     entirely beside the generation).
# Quarrend's times include its fixed 1 s of service pauses; a second column takes them out, and the
# last column divides that by genisoimage's time. A peer run that passes PEER_LIMIT seconds is
# stopped and shown as ">PEER_LIMIT". The load average is printed before and after: the figures mean
# little on a busy machine.
#
# With NO_RUNS=<binary> (quarrend built with -DQUARREND_FILE_RUNS=OFF, where every file's bytes come
# through the image generator), the tree's rows are repeated with that binary, to show what the
# kernel copies of large files save.
#
#   bench/large_folders.sh QUARREND_BINARY [SIZES] [PEER_LIMIT]
#   (SIZES defaults to "10000 30000 100000", PEER_LIMIT to 300; build quarrend as Release;
#   TREE=no leaves out the 635 MB tree)
set -euo pipefail

quarrend=${1:?usage: $0 QUARREND_BINARY [SIZES] [PEER_LIMIT]}
sizes=${2:-10000 30000 100000}
limit=${3:-300}
service_pause=1.0
mem=$(mktemp -d /dev/shm/large-bench-XXXXXX)
disk=$(mktemp -d "${DISK_TMPDIR:-/var/tmp}/large-bench-XXXXXX")
trap 'rm -rf "$mem" "$disk"' EXIT

for place in "$mem" "$disk"; do
    mkdir -p "$place/config/quarrend/dosdevices"
    ln -s "$place/out.iso" "$place/config/quarrend/dosdevices/x:"
done

# Runs a command under /usr/bin/time; prints "seconds peak_kib", or ">limit -" when it ran too long.
# Every run starts with nothing left to write back: the tree just made and what an earlier run
# wrote or removed would otherwise reach the disk during this one (the kernel writes dirty pages
# back after 30 s, in the middle of a later row) and charge it for another's writes.
measure() {
    sync
    measure_dirty "$@"
}

# As measure, without the sync first: for a command whose work is the dirty pages left before it.
measure_dirty() {
    local status=0
    /usr/bin/time -f "%e %M" -o "$mem/time.log" timeout "$limit" "$@" >/dev/null 2>"$mem/stderr.txt" || status=$?
    if [ "$status" -eq 124 ]; then echo ">$limit -"; return; fi
    [ "$status" -eq 0 ] || { echo "failed ($status): $*" >&2; tail -3 "$mem/stderr.txt" >&2; exit 1; }
    tail -1 "$mem/time.log"
}

# Quarrend writing to the image recorder of `place`; checks the image holds `files` files.
run_quarrend() {
    local place=$1 files=$2
    shift 2
    rm -f "$place/out.iso"
    XDG_CONFIG_HOME=$place/config measure "$quarrend" -nologo -r:x "$@"
    local count
    [ -f "$place/out.iso" ] || return 0
    count=$(isoinfo -J -f -i "$place/out.iso" | wc -l)
    [ -z "$files" ] || [ "$count" -ge "$files" ] || { echo "image holds $count entries, expected $files" >&2; exit 1; }
}

without_pause() { awk -v s="$1" -v p="$service_pause" 'BEGIN { if (s ~ /^>/) print s; else printf "%.2f", s - p }'; }

# Quarrend's time without the pauses over genisoimage's; "-" when either run was stopped.
ratio() { awk -v q="$1" -v g="$2" 'BEGIN { if (q ~ /^>/ || g ~ /^>/ || g <= 0) print "-"; else printf "%.2f", q / g }'; }

row() {  # work, then "seconds kib" for quarrend, genisoimage, xorriso
    local work=$1 q=($2) g=($3) x=($4)
    local own
    own=$(without_pause "${q[0]}")
    printf '%-44s %8s %8s %9s | %8s %9s | %8s %9s | %7s\n' "$work" "${q[0]}" "$own" "${q[1]}" \
        "${g[0]}" "${g[1]}" "${x[0]}" "${x[1]}" "$(ratio "$own" "${g[0]}")"
}

# The write of `plain` again with -verify (both "seconds kib"): what reading back and comparing added,
# in seconds and against the write's own time (the goal: at most 100 %). The digests of what streams
# to the recorder are kept only with -verify, so they are part of that figure and a run without
# -verify pays nothing for them: the second cost figure.
verify_row() {
    local work=$1 plain=($2) verified=($3)
    awk -v w="$work" -v p="${plain[0]}" -v v="${verified[0]}" -v m="${verified[1]}" -v s="$service_pause" 'BEGIN {
        printf "%-44s %8s s, peak %s KiB: verifying took %.2f s, writing %.2f s: -verify adds %.0f %% of the write\n",
            w, v, m, v - p, p - s, (p - s > 0 ? 100 * (v - p) / (p - s) : 0)
        printf "%-44s digests kept only with -verify: +0 %% on a run without it\n", "" }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8s %8s %9s | %8s %9s | %8s %9s | %7s\n' "work" "quarrend" "-1 s" "peak KiB" "geniso" "peak KiB" \
    "xorriso" "peak KiB" "-1s/gen"

# ---- Flat folders of empty files f1 ... fN.
for n in $sizes; do
    src=$mem/flat$n
    mkdir "$src"
    (cd "$src" && seq 1 "$n" | sed 's/^/f/' | xargs touch)
    find "$src" -mindepth 1 >"$mem/paths$n"
    sleep 2  # the folder's times settle, as they would for any folder not written a moment ago
    q=$(run_quarrend "$mem" "$n" "$src")
    g=$(measure genisoimage -quiet -J -joliet-long -r -o "$mem/peer.iso" "$src")
    x=$(measure xorriso -as mkisofs -quiet -J -joliet-long -r -o "$mem/peer.iso" "$src")
    row "$n entries, as the folder" "$q" "$g" "$x"
    q=$(run_quarrend "$mem" "$n" "$src/*")
    g=$(measure genisoimage -quiet -J -joliet-long -r -o "$mem/peer.iso" -path-list "$mem/paths$n")
    x=$(measure xorriso -as mkisofs -quiet -J -joliet-long -r -o "$mem/peer.iso" -path-list "$mem/paths$n")
    row "$n entries, as folder/*" "$q" "$g" "$x"
    rm -rf "$src" "$mem/peer.iso"
done

[ "${TREE:-yes}" != no ] || { echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"; exit 0; }

# ---- The 635 MB tree, read from disk (warm).
tree=$disk/tree
mkdir -p "$tree/large" "$tree/small"
for i in 1 2 3 4; do head -c $((100 << 20)) /dev/urandom >"$tree/large/random$i.bin"; done
head -c $((24 << 10)) /dev/urandom >"$disk/pool"
for ((d = 0; d < 200; d++)); do
    mkdir "$tree/small/folder$d"
    for ((f = 0; f < 100; f++)); do
        head -c $((2000 + (d * 100 + f) * 37 % 19500)) "$disk/pool" >"$tree/small/folder$d/file$f.dat"
    done
done
echo "tree: $(du -sh "$tree" | cut -f1), $(find "$tree" -type f | wc -l) files"
find "$tree" -type f -exec cat {} + >/dev/null
sleep 2

# One image onto tmpfs first, not timed: the first run after the tree was made took 1.4-1.6 s where
# the next ones took 0.55-0.66 s (genisoimage beside it 2.4-2.75 s against 1.1-1.2 s), a phase of
# this machine's memory; a slow tmpfs row would also flatter the overlap figure below.
run_quarrend "$mem" 20004 "$tree" >/dev/null
q=$(run_quarrend "$mem" 20004 "$tree")
g=$(measure genisoimage -quiet -J -joliet-long -r -o "$mem/peer.iso" "$tree")
x=$(measure xorriso -as mkisofs -quiet -J -joliet-long -r -o "$mem/peer.iso" "$tree")
row "635 MB tree, image on tmpfs" "$q" "$g" "$x"
rm -f "$mem/peer.iso"
q_mem=$(without_pause "${q% *}")
t=$(measure tar cf "$mem/peer.tar" -C "$disk" tree)
rm -f "$mem/peer.tar"
awk -v t="${t% *}" -v q="$q_mem" 'BEGIN { printf "  tar cf of the tree onto tmpfs: %.2f s (quarrend -1 s: %.2f x tar)\n", t, (t > 0 ? q / t : 0) }'
verify_row "  the same with -verify" "$q" "$(run_quarrend "$mem" 20004 -verify "$tree")"
if [ -n "${NO_RUNS:-}" ]; then
    q=$(quarrend=$NO_RUNS run_quarrend "$mem" 20004 "$tree")
    row "635 MB tree, image on tmpfs, without runs" "$q" "$g" "$x"
fi

# One write onto the disk first, not timed: a virtual disk whose host backs it sparsely makes the first
# write to space never written before pay for the host's allocation (here the first run into a fresh
# folder took 1.76 s and the next ones 0.81-1.05 s); the runs measured write where images have been.
run_quarrend "$disk" 20004 "$tree" >/dev/null
q=$(run_quarrend "$disk" 20004 "$tree")
q_disk=$(without_pause "${q% *}")
bytes=$(stat -c %s "$disk/out.iso")
g=$(measure sh -c 'genisoimage -quiet -J -joliet-long -r -o "$1" "$2" && sync -d "$1"' sh "$disk/peer.iso" "$tree")
rm -f "$disk/peer.iso"
x=$(measure sh -c 'xorriso -as mkisofs -quiet -J -joliet-long -r -o "$1" "$2" && sync -d "$1"' sh "$disk/peer.iso" "$tree")
rm -f "$disk/peer.iso"
row "635 MB tree, image on disk (peers + sync -d)" "$q" "$g" "$x"
verify_row "  the same with -verify" "$q" "$(run_quarrend "$disk" 20004 -verify "$tree")"
if [ -n "${NO_RUNS:-}" ]; then
    q=$(quarrend=$NO_RUNS run_quarrend "$disk" 20004 "$tree")
    row "635 MB tree, image on disk, without runs" "$q" "$g" "$x"
fi
# dd in two steps first: filling the page cache, then storing it. The first moves with how fast this
# machine hands out fresh memory, the second with the disk; a phase where dd is slow is often a
# phase of slow memory, not of a slow disk. They also make the space the timed dd then writes space
# written before, as quarrend's untimed run did for its own.
fill=$(measure dd if=/dev/zero of="$disk/limit.img" bs=1M count=$((bytes >> 20)) status=none)
flush=$(measure_dirty sync -d "$disk/limit.img")
rm -f "$disk/limit.img"
d=$(measure dd if=/dev/zero of="$disk/limit.img" bs=1M count=$((bytes >> 20)) conv=fdatasync status=none)
echo "limit on disk: dd conv=fdatasync of $((bytes >> 20)) MiB: ${d% *} s"
echo "  the same apart, just before: filling the page cache ${fill% *} s, fdatasync ${flush% *} s"
# How far the durable write runs beside the generation: 1.00 when it costs no more than the slower
# of the two alone.
awk -v disk="$q_disk" -v mem="$q_mem" -v dd="${d% *}" 'BEGIN { limit = mem > dd ? mem : dd
    printf "overlap: quarrend on disk %.2f s / max(quarrend on tmpfs %.2f s, dd %.2f s) = %.2f\n", disk, mem, dd,
        (limit > 0 ? disk / limit : 0) }'
rm -f "$disk/limit.img"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
