#!/usr/bin/env bash
# Installs what building and running need, builds the two programs, and writes a real disc image
# through an image recorder of a temporary device map, then lists it with an independent reader as
# Linux sees it (Rock Ridge: names, permissions and owners).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/apt_install.sh .ci/packages-build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quarrend pellow
demo=${TMPDIR:-/tmp}/quarrend-demo
mkdir -p "$demo/config/quarrend/dosdevices"
ln -sfn "$demo/disc.iso" "$demo/config/quarrend/dosdevices/x:"
XDG_CONFIG_HOME="$demo/config" ./build/quarrend -r:x -e -l:MYDATA README.md frontend
isoinfo -d -i "$demo/disc.iso" | grep -i 'volume id'
isoinfo -R -l -i "$demo/disc.iso"
