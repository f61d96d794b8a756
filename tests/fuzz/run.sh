#!/usr/bin/env bash
# Runs the fuzz targets built in the given folder (`make fuzz` builds them, default build/tests/fuzz/) from
# their seed corpora, sharing one budget of fuzzing seconds (default 60) so that a new target does not
# lengthen the run. The budget is split by each target's weight (fuzz-targets.txt: name and weight):
# a slow reader of rich input gets more time than a fast reader of a few bytes. As many run at once as
# there are cores, the longest first. Fails on any crash, leak or timeout.
set -euo pipefail

budget="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${2:-$root/build/tests/fuzz}" && pwd)"
lanes="${FUZZ_JOBS:-$(nproc)}"

declare -A seconds
targets=()
total_weight=0
while read -r name weight; do
  [ -n "$name" ] || continue
  targets+=("$name")
  seconds[$name]="${weight:-1}"
  total_weight=$((total_weight + ${weight:-1}))
done <"$build/fuzz-targets.txt"
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets in $build/fuzz-targets.txt" >&2; exit 1; }
for target in "${targets[@]}"; do
  share=$((budget * ${seconds[$target]} / total_weight))
  # Each target at least replays its seeds and mutates a little, whatever its share.
  [ "$share" -ge 5 ] || share=5
  seconds[$target]=$share
done
mapfile -t targets < <(for t in "${targets[@]}"; do echo "${seconds[$t]} $t"; done | sort -rn | cut -d' ' -f2)

fuzz() {
  local target="$1"
  # New inputs go to the build folder; the seeds in the repository are only read.
  local work="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  "$build/$target" -max_total_time="${seconds[$target]}" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$work" "$root/tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1
}

declare -A names
running=0
passed=0
failed=0
# Waits for any running target and reports it.
finish_one() {
  local pid status=0
  wait -n -p pid || status=$?
  local target="${names[$pid]}"
  unset "names[$pid]"
  running=$((running - 1))
  if [ "$status" -eq 0 ]; then
    echo "== $target: ${seconds[$target]}s clean"
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
    passed=$((passed + 1))
  else
    tail -n 60 "$build/$target.log" >&2
    echo "$target failed; inputs that reproduce it are in $build/artifacts/$target" >&2
    failed=$((failed + 1))
  fi
}

for target in "${targets[@]}"; do
  [ "$running" -lt "$lanes" ] || finish_one
  echo "== $target for ${seconds[$target]}s (log: $build/$target.log)"
  fuzz "$target" &
  names[$!]="$target"
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  finish_one
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
