#!/usr/bin/env bash
# Fuzzes every target (or those named) for a given time each with libFuzzer, ASan and UBSan, in a
# clang build of its own (build-fuzz beside the sources unless FUZZ_BUILD says otherwise). New
# inputs go to a work corpus outside the repository; a crash leaves its input there too.
#   tests/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
shift || true
build="${FUZZ_BUILD:-$root/build-fuzz}"
work="${FUZZ_WORK:-${TMPDIR:-/tmp}/quarrend-fuzz-work}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for source in "$here"/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUARREND_FUZZ=ON -DQUARREND_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets >/dev/null

status=0
printf '%-16s %10s %8s %s\n' target runs seconds result
for name in "${targets[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/crashes"
  log="$work/$name/log"
  if (cd "$work/$name" && "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=65536 \
        -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$work/$name/crashes/" \
        "$work/$name/corpus" "$here/corpus/$name") >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log and $work/$name/crashes)"
    status=1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
  printf '%-16s %10s %8s %s\n' "$name" "${runs:-?}" "${took:-$seconds}" "$result"
done
exit $status
