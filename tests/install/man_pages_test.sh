#!/usr/bin/env bash
# The manual pages: they render with no warning from groff or mandoc, and quarrend's page names
# every option form that the command line accepts.
set -euo pipefail
source_dir=${SOURCE_DIR:?}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for page in "$source_dir"/man/*.1; do
  name=$(basename "$page")
  warnings=$(groff -man -ww -z "$page" 2>&1 || echo "groff failed")
  [ -z "$warnings" ] || fail "$name: $warnings"
  warnings=$(mandoc -T lint "$page" 2>&1 || echo "mandoc failed")
  [ -z "$warnings" ] || fail "$name: $warnings"
done

# The OPTIONS section as a reader sees it, one line each, without overstrike.
options=$(mandoc -T ascii -O width=200 "$source_dir/man/quarrend.1" | sed 's/.\x08//g' |
          sed -n '/^OPTIONS/,/^[A-Z]/p')
forms=$(grep -o '{"-[a-z:]*", Match::' "$source_dir/frontend/option_table.cpp" | cut -d'"' -f2)
[ -n "$forms" ] || fail "no option forms found in frontend/option_table.cpp"
for form in $forms -h -? /h /?; do
  # A form stands alone or is followed by its argument, a comma or the end of the line.
  grep -qE -- "(^|[ ,])$(printf '%s' "$form" | sed 's/[?]/[?]/')([a-z]+|,|$| )" <<<"$options" ||
    fail "quarrend.1 does not describe $form"
done

[ "$failed" = 0 ] && echo "man pages: all checks passed"
exit "$failed"
