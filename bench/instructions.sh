#!/usr/bin/env bash
# Counts the instructions rendo takes to read the first SIZE_MB of the busy
# hub log on one thread (valgrind's cachegrind, no cache simulation), and
# prints them per line of the log. Unlike a time, the count does not drift
# with the machine's load: it tells whether a change to the reader does
# less work, to a fraction of a per cent, where timings need dozens of
# paired runs to see five. What it cannot tell is time lost waiting for
# memory; bench/run.sh measures that.
#
#   bench/instructions.sh [SIZE_MB]     (20)
set -euo pipefail
cd "$(dirname "$0")/.."

size=${1:-20}

cmake --preset default >/dev/null
cmake --build --preset default --target rendo rendo_loggen >/dev/null

dir=build/bench
mkdir -p "$dir"
hub="$dir/hub_300mb.log"
[ -f "$hub" ] || build/default/rendo_loggen --profile=hub "$hub" 300
# The first SIZE_MB of it, ending at a line's end.
head_log="$dir/hub_head_${size}mb.log"
if [ ! -f "$head_log" ]; then
  head -c "$((size * 1024 * 1024))" "$hub" | sed '$d' >"$head_log"
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
taskset -c 0 valgrind --tool=cachegrind --cache-sim=no \
  --cachegrind-out-file=/dev/null build/default/rendo "$head_log" -rx \
  >/dev/null 2>"$out"
refs=$(sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$out" | tr -d ,)
lines=$(wc -l <"$head_log")
awk -v r="$refs" -v l="$lines" -v f="$head_log" 'BEGIN {
  printf "%s: %d lines, %.1f million instructions, %.0f a line\n",
         f, l, r / 1e6, r / l
}'
