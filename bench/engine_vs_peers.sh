#!/bin/bash
# Quarrend writing an image (through its image recorder) against genisoimage and xorriso writing the
# same tree as Joliet and Rock Ridge images, as quarrend writes them. Prints the median wall time and peak resident memory of each, quarrend
# also without its fixed 1 s of service pauses, the ratio to each peer, the memory cost of each staged
# file, the time to stage and write a 2,000-entry folder by wildcard, and the time from Ctrl-C
# (SIGINT) to exit during a recording. Quarrend makes its image durable (fsync) before renaming it
# into place and the peers do not; a last line times genisoimage followed by an fdatasync of its
# image, for comparison on equal terms.
#
#   bench/engine_vs_peers.sh QUARREND_BINARY [ROUNDS]
set -euo pipefail

quarrend=${1:?usage: $0 QUARREND_BINARY [ROUNDS]}
rounds=${2:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/engine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
service_pause=1.0

# ---- The tree: five random files of 100 MB and 20,000 small files in 200 folders (about 600 MB).
tree=$work/tree
mkdir -p "$tree/large" "$tree/small"
for i in 1 2 3 4 5; do head -c $((100 << 20)) /dev/urandom >"$tree/large/random$i.bin"; done
head -c $((5 << 20)) /dev/urandom >"$work/pool"
for ((d = 0; d < 200; d++)); do
    mkdir "$tree/small/folder$d"
    for ((f = 0; f < 100; f++)); do
        head -c $((1000 + (d * 100 + f) * 37 % 8000)) "$work/pool" >"$tree/small/folder$d/file$f.dat"
    done
done
mkdir -p "$work/wild" "$work/few"
for ((f = 0; f < 2000; f++)); do echo "entry $f" >"$work/wild/entry$f.txt"; done
# As many bytes as the small files hold, in 200 files: the same image size, a hundredth of the files.
small_bytes=$(du -sb "$tree/small" | awk '{ print $1 }')
for ((f = 0; f < 200; f++)); do head -c $((small_bytes / 200)) "$tree/large/random1.bin" >"$work/few/entry$f.bin"; done
mkdir -p "$work/config/quarrend/dosdevices"
ln -s "$work/out.iso" "$work/config/quarrend/dosdevices/x:"
export XDG_CONFIG_HOME=$work/config
du -sh "$tree"
cat "$tree"/large/* >/dev/null  # warm the cache for the first round

# Runs one command under /usr/bin/time with a fresh out.iso; prints "seconds max_rss_kib".
measure() {
    local log=$work/time.log
    rm -f "$work/out.iso"
    /usr/bin/time -v -o "$log" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" ||
        { echo "failed: $*" >&2; cat "$work/stdout.txt" "$work/stderr.txt" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                /Maximum resident set size/ { rss = $2 }
                END { printf "%.3f %d\n", s, rss }' "$log"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$1" '{ print $c }' "$2" | median; }

: >"$work/quarrend.txt"
: >"$work/genisoimage.txt"
: >"$work/xorriso.txt"
for ((round = 1; round <= rounds; round++)); do
    measure "$quarrend" -r:x -nologo "$tree" >>"$work/quarrend.txt"
    measure genisoimage -quiet -J -joliet-long -r -o "$work/out.iso" "$tree" >>"$work/genisoimage.txt"
    measure xorriso -as mkisofs -quiet -J -joliet-long -r -o "$work/out.iso" "$tree" >>"$work/xorriso.txt"
done

q=$(column_median 1 "$work/quarrend.txt")
g=$(column_median 1 "$work/genisoimage.txt")
x=$(column_median 1 "$work/xorriso.txt")
qn=$(awk -v q="$q" -v p="$service_pause" 'BEGIN { printf "%.3f", q - p }')
printf '%-34s %9s %12s\n' "writer ($rounds rounds, median)" "wall s" "peak KiB"
printf '%-34s %9s %12s\n' "quarrend" "$q" "$(column_median 2 "$work/quarrend.txt")"
printf '%-34s %9s %12s\n' "quarrend without service pauses" "$qn" ""
printf '%-34s %9s %12s\n' "genisoimage -J -joliet-long -r" "$g" "$(column_median 2 "$work/genisoimage.txt")"
printf '%-34s %9s %12s\n' "xorriso -as mkisofs -J -r" "$x" "$(column_median 2 "$work/xorriso.txt")"
awk -v q="$qn" -v g="$g" -v x="$x" 'BEGIN { printf "ratio (without pauses): %.2f x genisoimage, %.2f x xorriso\n", q / g, q / x }'

# ---- Memory per staged file: the small-file tree (20,000 files) against 200 files of the same bytes,
# so that buffers which fill with the image's size count the same in both.
many=$(measure "$quarrend" -r:x -nologo "$tree/small" | awk '{ print $2 }')
few=$(measure "$quarrend" -r:x -nologo "$work/few" | awk '{ print $2 }')
awk -v m="$many" -v f="$few" 'BEGIN { printf "memory per staged file: %.2f KiB (peak %d KiB for 20,000 files, %d KiB for 200)\n", (m - f) / 19800, m, f }'

# ---- Staging a 2,000-entry folder by wildcard (one AddData per entry), then writing it.
: >"$work/wild.txt"
for ((round = 1; round <= rounds; round++)); do measure "$quarrend" -r:x -nologo "$work/wild/*" >>"$work/wild.txt"; done
w=$(column_median 1 "$work/wild.txt")
awk -v w="$w" -v p="$service_pause" 'BEGIN { printf "2,000 entries by wildcard: %.3f s (%.3f s without service pauses)\n", w, w - p }'

# ---- Ctrl-C to exit: SIGINT once the temporary image appears, time until the process has ended.
: >"$work/cancel.txt"
for ((round = 1; round <= rounds; round++)); do
    rm -f "$work/out.iso"
    # A background job of a script starts with SIGINT ignored, and a program keeps an ignored signal
    # ignored: give it the default disposition, as a terminal's foreground job has.
    env --default-signal=INT "$quarrend" -r:x -nologo "$tree" >/dev/null 2>&1 &
    pid=$!
    until compgen -G "$work/.out.iso.*" >/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
    start=$(date +%s.%N)
    kill -INT "$pid" 2>/dev/null || true
    wait "$pid" || true
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }' >>"$work/cancel.txt"
    compgen -G "$work/.out.iso.*" >/dev/null && { echo "temporary image left after Ctrl-C" >&2; exit 1; }
done
echo "Ctrl-C to exit during a recording: $(median <"$work/cancel.txt") s (median of $rounds)"

# ---- genisoimage on equal terms: its image made durable before it counts as written.
: >"$work/genisoimage-sync.txt"
for ((round = 1; round <= rounds; round++)); do
    measure sh -c 'genisoimage -quiet -J -joliet-long -r -o "$1" "$2" && sync -d "$1"' sh "$work/out.iso" "$tree" \
        >>"$work/genisoimage-sync.txt"
done
gs=$(column_median 1 "$work/genisoimage-sync.txt")
awk -v q="$qn" -v g="$gs" 'BEGIN { printf "genisoimage + fdatasync of its image: %.3f s (quarrend without pauses: %.2f x)\n", g, q / g }'
