#!/usr/bin/env bash
# Installs what building and running need, builds the two programs, and writes a real disc image
# through an image recorder of a device map of its own, then lists it with an independent reader as
# Linux sees it (Rock Ridge: names, permissions and owners). The map and the image live in a folder
# of the user's own (~/.cache/quarrend-demo), so users of one machine never meet each other's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/apt_install.sh .ci/packages-build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quarrend pellow
cache=${XDG_CACHE_HOME:-}
[[ $cache == /* ]] || cache=${HOME:?}/.cache
demo=$cache/quarrend-demo
mkdir -p "$demo/config/quarrend/dosdevices"
ln -sfn "$demo/disc.iso" "$demo/config/quarrend/dosdevices/x:"
XDG_CONFIG_HOME="$demo/config" ./build/quarrend -r:x -e -l:MYDATA README.md frontend
isoinfo -d -i "$demo/disc.iso" | grep -i 'volume id'
isoinfo -R -l -i "$demo/disc.iso"
echo "The disc image: $demo/disc.iso"
# The map is the demo's own, so the letter x: reaches this disc only through it; the last line says how.
printf 'Report on this disc from this folder with: `XDG_CONFIG_HOME=%q ./build/quarrend -r:x -info`\n' "$demo/config"
