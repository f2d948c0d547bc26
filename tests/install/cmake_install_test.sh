#!/usr/bin/env bash
# `cmake --install` with a prefix of its own puts both programs, both manual pages, the bash
# completion and the licence and changelog where GNUInstallDirs says, and the installed programs run
# from there.
set -euo pipefail
build_dir=${BUILD_DIR:?}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in bin/quarrend bin/pellow share/man/man1/quarrend.1.gz share/man/man1/pellow.1.gz \
            share/bash-completion/completions/quarrend share/bash-completion/completions/pellow \
            share/doc/quarrend/copyright share/doc/quarrend/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
# Lintian's overrides belong to the package alone.
[ ! -e "$prefix/share/lintian" ] || fail "share/lintian installed outside a package"
for program in quarrend pellow; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
"$prefix/bin/quarrend" -h | grep -q '^Usage:' || fail "installed quarrend does not run"
"$prefix/bin/pellow" | grep -q '^Usage:' || fail "installed pellow does not run"
if command -v man >/dev/null; then
  MANPATH="$prefix/share/man" man -w quarrend | grep -qxF "$prefix/share/man/man1/quarrend.1.gz" ||
    fail "man does not find the installed page"
fi

[ "$failed" = 0 ] && echo "cmake --install: all checks passed"
exit "$failed"
