#!/usr/bin/env bash
# Installs the Debian packages named in the given list files, through sudo unless already root.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
packages=$(cat "$@")
export DEBIAN_FRONTEND=noninteractive
# Nothing to do when every package is already there (a second run, or a prepared machine).
if dpkg-query -W -f='${Status}\n' $packages 2>/dev/null | grep -qv '^install ok installed$' ||
   ! dpkg-query -W $packages >/dev/null 2>&1; then
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $packages >/dev/null
fi
