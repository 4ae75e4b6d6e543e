#!/usr/bin/env bash
# Times rendo (every report off) on a large synthetic Vorn log beside
# `wc -l` on the same file, and prints the medians, their ratio and rendo's
# peak memory.
#
#   bench/run.sh [SIZE_MB] [AREAS] [ADDRESSES] [RUNS]    (300 3000 800 5)
#
# The log is written once to build/bench/ and kept for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

size=${1:-300}
areas=${2:-3000}
addresses=${3:-800}
runs=${4:-5}

cmake --preset default >/dev/null
cmake --build --preset default --target rendo rendo_loggen >/dev/null

dir=build/bench
mkdir -p "$dir"
log="$dir/vorn_${size}mb_${areas}a_${addresses}n.log"
if [ ! -f "$log" ]; then
  echo "writing $log ..."
  build/default/rendo_loggen "$log" "$size" "$areas" "$addresses"
fi

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

# Prints "<wall seconds> <peak KiB>" of one run.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$timing" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$(( end - start )) -v kib="$(tail -n 1 "$timing")" \
    'BEGIN { printf "%.3f %d\n", ns / 1e9, kib }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Once each, untimed, so that both read the file from the page cache.
build/default/rendo "$log" -rx >/dev/null
wc -l "$log" >/dev/null

rendo_wall=() wc_wall=() peak=0
for _ in $(seq "$runs"); do
  read -r wall kib < <(measure build/default/rendo "$log" -rx)
  rendo_wall+=("$wall")
  (( kib > peak )) && peak=$kib
  read -r wall _ < <(measure wc -l "$log")
  wc_wall+=("$wall")
done

r=$(printf '%s\n' "${rendo_wall[@]}" | median)
w=$(printf '%s\n' "${wc_wall[@]}" | median)
echo "log:        $log ($(du -m "$log" | cut -f1) MB, $(wc -l < "$log") lines)"
echo "wc -l:      ${w} s (median of $runs)"
echo "rendo -rx:  ${r} s (median of $runs)"
awk -v r="$r" -v w="$w" 'BEGIN {
  if (w > 0) printf "ratio:      %.1f x\n", r / w; else print "ratio:      n/a" }'
awk -v k="$peak" 'BEGIN { printf "rendo peak: %.1f MB resident\n", k / 1024 }'
# rendo reads a log of 4 MiB or more with min(processors, 8) decoding
# workers, besides a reader, a duplicate-list thread and the main thread.
cores=$(nproc)
if (( $(stat -c %s "$log") >= 4 * 1024 * 1024 && cores > 1 )); then
  echo "threads:    $(( cores < 8 ? cores : 8 )) workers of $cores processors"
else
  echo "threads:    one"
fi
