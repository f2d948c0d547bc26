#!/usr/bin/env bash
# The Debian package, built the Debian way: dpkg-buildpackage builds it from debian/ in a copy of the
# source tree (so that its ../ outputs and the out-of-tree build stay in a scratch folder), lintian
# finds no error or warning in it, it is installed with dpkg into a scratch root, the installed
# quarrend reports on an image recorder, and the package's name, version (the changelog's, which is
# also quarrend's version resource), library dependencies, licence, changelog, manual pages and bash
# completion are checked.
set -euo pipefail
source_dir=${SOURCE_DIR:?}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# dpkg looks for ldconfig and start-stop-daemon on PATH; Debian keeps them in /usr/sbin and /sbin,
# which are not on an ordinary user's PATH.
export PATH=$PATH:/usr/sbin:/sbin

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ -n "$version" ] || { echo "FAIL: no version in debian/changelog"; exit 1; }

# The tree as git sees it (tracked and new files, nothing ignored), else as it is without builds.
tree=$scratch/quarrend
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -xf - -C "$tree"
fi
(cd "$tree" && dpkg-checkbuilddeps) >"$scratch/builddeps.log" 2>&1 ||
  { cat "$scratch/builddeps.log"; echo "FAIL: build dependencies missing (sudo apt-get build-dep .)"; exit 1; }
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$(nproc)") >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log"; echo "FAIL: dpkg-buildpackage"; exit 1; }
grep -E '(^|[^-])warning:' "$scratch/build.log" && fail "the package build has compiler warnings"
deb=$scratch/quarrend_${version}_amd64.deb
[ -f "$deb" ] || { ls "$scratch"; echo "FAIL: no $(basename "$deb")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quarrend ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for library in libisofs6 libburn4 libc6; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# lintian: no error or warning in the package or the upload, and no hint that the programs lack
# the hardening flags or keep sections that stripping drops.
if command -v lintian >/dev/null; then
  lintian --info --tag-display-limit 0 "$scratch/quarrend_${version}_amd64.changes" >"$scratch/lintian.log" 2>&1 || true
  grep -E '^[EW]: ' "$scratch/lintian.log" && fail "lintian reports errors or warnings"
  lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep -E ' (hardening-[a-z-]+|binary-has-unneeded-section) ' &&
    fail "lintian finds the programs without hardening or with sections to strip"
else
  fail "lintian is not installed (it is in .ci/packages-test)"
fi

# A root of its own with an empty package database; the libraries come from this machine.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; echo "FAIL: dpkg -i"; exit 1; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' quarrend)" = \
  "install ok installed $version" ] || fail "dpkg does not list quarrend $version as installed"
for file in usr/bin/quarrend usr/bin/pellow usr/share/man/man1/quarrend.1.gz usr/share/man/man1/pellow.1.gz \
            usr/share/bash-completion/completions/quarrend usr/share/lintian/overrides/quarrend; do
  dpkg-query --admindir="$root/var/lib/dpkg" -L quarrend | grep -qx "/$file" || fail "package lacks /$file"
  [ -f "$root/$file" ] || fail "/$file not installed"
done
doc=$root/usr/share/doc/quarrend
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-2+' "$doc/copyright" || fail "the copyright file names no GPL-2+ licence"
zcat "$doc/changelog.gz" | head -1 | grep -q "^quarrend ($version) " || fail "changelog.gz has no entry for $version"
completions=$root/usr/share/bash-completion/completions
[ "$(readlink "$completions/pellow")" = quarrend ] || fail "pellow's completion is no link to quarrend's"
registered=$(bash -c "source '$completions/pellow' && complete -p quarrend pellow" 2>&1) ||
  fail "the installed completion does not load: $registered"
for page in quarrend pellow; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -1 | grep -q "^\.TH ${page^^} 1" ||
    fail "$page.1.gz is no manual page"
done

# The installed program reports on an image recorder of a device map of its own.
mkdir -p "$scratch/config/quarrend/dosdevices"
ln -s "$scratch/disc.iso" "$scratch/config/quarrend/dosdevices/x:"
status=0
report=$(cd "$scratch" && XDG_CONFIG_HOME=$scratch/config "$root/usr/bin/quarrend" -r:x -info 2>&1) || status=$?
[ "$status" = 0 ] || fail "quarrend -info ended with $status"
IFS=. read -r major minor _ build <<<"$version"
for line in "$(printf 'Version %d.%02d.%02d' "$major" "$minor" "$build")" \
            "Recorder information: Quarrend Image Recorder" "Total disk size: 720000 KB"; do
  grep -qF "$line" <<<"$report" || fail "quarrend -info does not print '$line': $report"
done
"$root/usr/bin/pellow" | grep -q "Floppy disk image grabber" || fail "installed pellow does not run"

[ "$failed" = 0 ] && echo "package quarrend $version: all checks passed"
exit "$failed"
