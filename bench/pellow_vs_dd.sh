#!/bin/bash
# Pellow against dd bs=64k: both copy the same image file, mapped as removable drive a:, into a new
# file on the same file system. Rounds alternate between the two so that both see the same page
# cache; the median wall time and the peak resident memory of each are printed.
#
#   bench/pellow_vs_dd.sh PELLOW_BINARY [SIZE_MIB] [ROUNDS]
set -euo pipefail

pellow=${1:?usage: $0 PELLOW_BINARY [SIZE_MIB] [ROUNDS]}
size_mib=${2:-1024}
rounds=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellow-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A real (not sparse) FAT32 image: random bytes, then a file system laid over them.
head -c "$((size_mib << 20))" /dev/urandom >"$work/disk.img"
mkfs.fat -F 32 "$work/disk.img" >/dev/null
mkdir -p "$work/config/quarrend/dosdevices"
ln -s "$work/disk.img" "$work/config/quarrend/dosdevices/a:"
cat "$work/disk.img" >/dev/null  # warm the cache for the first round

# Runs one copy under /usr/bin/time; prints "seconds max_rss_kib".
measure() {
    local log=$work/time.log
    rm -f "$work/out.img"
    /usr/bin/time -v -o "$log" "$@" >"$work/stdout.txt" 2>/dev/null
    sync "$work/out.img"
    cmp -s "$work/disk.img" "$work/out.img" || { echo "copy differs: $*" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                /Maximum resident set size/ { rss = $2 }
                END { printf "%.3f %d\n", s, rss }' "$log"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/pellow.txt"
: >"$work/dd.txt"
for ((round = 1; round <= rounds; round++)); do
    XDG_CONFIG_HOME=$work/config measure "$pellow" a: "$work/out.img" >>"$work/pellow.txt"
    measure dd if="$work/disk.img" of="$work/out.img" bs=64k >>"$work/dd.txt"
done

pellow_time=$(cut -d' ' -f1 "$work/pellow.txt" | median)
dd_time=$(cut -d' ' -f1 "$work/dd.txt" | median)
pellow_rss=$(cut -d' ' -f2 "$work/pellow.txt" | sort -n | tail -1)
dd_rss=$(cut -d' ' -f2 "$work/dd.txt" | sort -n | tail -1)
echo "image: ${size_mib} MiB, ${rounds} rounds each, alternating"
echo "pellow: median ${pellow_time} s, peak RSS ${pellow_rss} KiB  (rounds: $(cut -d' ' -f1 "$work/pellow.txt" | tr '\n' ' '))"
echo "dd:     median ${dd_time} s, peak RSS ${dd_rss} KiB  (rounds: $(cut -d' ' -f1 "$work/dd.txt" | tr '\n' ' '))"
awk -v p="$pellow_time" -v d="$dd_time" 'BEGIN { printf "pellow / dd: %.3f\n", p / d }'
