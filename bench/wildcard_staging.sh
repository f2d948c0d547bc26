#!/bin/bash
# Staging a wildcard over one large folder: quarrend writes "DIR/*.*" (one selective storage per
# matching file, each over the same parent folder) to an image recorder; genisoimage -J writes the
# same folder as the reference. Prints wall time and peak resident memory of each, and checks that
# the image holds every file.
#
#   bench/wildcard_staging.sh QUARREND_BINARY [FILES]
set -euo pipefail

quarrend=${1:?usage: $0 QUARREND_BINARY [FILES]}
files=${2:-5000}
work=$(mktemp -d "${TMPDIR:-/tmp}/wildcard-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src" "$work/out" "$work/config/quarrend/dosdevices"
for ((i = 1; i <= files; i++)); do echo "$i" >"$work/src/file$i.txt"; done
ln -s "$work/out/disc.iso" "$work/config/quarrend/dosdevices/x:"
sleep 2  # the folder's times settle, as they would for any folder not written a moment ago

# Runs a command under /usr/bin/time; prints "seconds max_rss_kib".
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time.log" "$@" >/dev/null 2>"$work/stderr.txt"
    cat "$work/time.log"
}

read -r q_seconds q_rss < <(XDG_CONFIG_HOME=$work/config measure "$quarrend" -nologo -r:x "$work/src/*.*")
count=$(xorriso -indev "$work/out/disc.iso" -find / -type f 2>/dev/null | wc -l)
[ "$count" -eq "$files" ] || { echo "image holds $count files, expected $files" >&2; exit 1; }
read -r g_seconds g_rss < <(measure genisoimage -quiet -J -o "$work/out/peer.iso" "$work/src")

printf "%-12s %8s s %8s KiB\n" quarrend "$q_seconds" "$q_rss" genisoimage "$g_seconds" "$g_rss"
