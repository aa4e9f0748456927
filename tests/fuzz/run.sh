#!/usr/bin/env bash
# Replays every fuzz target's seed corpus and fuzzes each for SECONDS
# (0: the corpus only), JOBS targets at a time:
#   tests/fuzz/run.sh BUILD_DIR SECONDS [JOBS] [TARGET...]
# BUILD_DIR is a tree configured with -DWARD_FUZZ=ON and built with the
# target fuzz_targets.  The seeds are written afresh by fuzz_seeds into
# BUILD_DIR/fuzz/seeds; what a run finds new goes to BUILD_DIR/fuzz/corpus,
# a crashing input to BUILD_DIR/fuzz/findings (the run then fails).
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-4}
shift $(($# < 3 ? $# : 3))
bin=$build/tests/fuzz
out=$build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$bin"/fuzz_*; do
    name=$(basename "$t")
    [ "$name" = fuzz_seeds ] || targets+=("$name")
  done
fi
rm -rf "$out/seeds"
mkdir -p "$out/seeds" "$out/corpus" "$out/findings" "$out/logs"
"$bin/fuzz_seeds" "$out/seeds"

run_one() {
  local t=$1
  mkdir -p "$out/corpus/$t"
  local args=(-timeout=20 -rss_limit_mb=2560 -artifact_prefix="$out/findings/$t-"
              -print_final_stats=1)
  if [ "$seconds" -gt 0 ]; then
    args+=(-max_total_time="$seconds" "$out/corpus/$t" "$out/seeds/$t")
  else
    args+=(-runs=0 "$out/seeds/$t")
  fi
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$bin/$t" "${args[@]}" >"$out/logs/$t.log" 2>&1; then
    echo "$t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" |
      grep -o '[0-9]*$') runs"
  else
    echo "$t: FAILED (log $out/logs/$t.log)"
    tail -n 40 "$out/logs/$t.log"
    return 1
  fi
}
export -f run_one
export out bin seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
