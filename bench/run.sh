#!/usr/bin/env bash
# Times rendo reading large synthetic Vorn logs (every report off) against
# `wc -l` on the same file, on one core, on two and on all the process may
# use, and prints the medians, their ratios and rendo's peak memory.
#
#   bench/run.sh [RUNS] [SIZE_MB]     (11 300)
#
# Three logs, written once by rendo_loggen into build/bench/ and kept:
#   busy hub        3000 areas, 800 links, each feeding 60-400 areas with a
#                   skewed preference for the popular ones, 1-40 areas a
#                   packet, 15 % of area lines with duplicates, bundles,
#                   netmail, totals, export lines, Begin/End runs, CR LF.
#   duplicate-heavy 3000 areas, 800 links, every packet 40 areas drawn
#                   evenly from all, 40 % of area lines with duplicates:
#                   about 1.4 million distinct link/area duplicate pairs.
#   CrashMail       the busy hub's links and feeds as CrashMail II logs them
#                   at LOGLEVEL 4, LF line ends: every line dated, a line a
#                   packet and a line a duplicate, the Area lines and totals
#                   of each toss, a line for every area each scan.
#
# Each figure is the median of RUNS runs taken in turn with `wc -l` (rendo,
# wc, rendo, wc ...), and each ratio the median of the ratios of those
# pairs, so that a machine whose speed drifts still compares fairly. The
# page cache is warmed first. One and two cores are had with taskset.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-11}
size=${2:-300}

cmake --preset default >/dev/null
cmake --build --preset default --target rendo rendo_loggen rendo_timeit \
  >/dev/null
rendo=build/default/rendo
timeit=build/default/rendo_timeit

dir=build/bench
mkdir -p "$dir"
hub="$dir/hub_${size}mb.log"
dupes="$dir/dupes_${size}mb.log"
crashmail="$dir/crashmail_${size}mb.log"
[ -f "$hub" ] || build/default/rendo_loggen --profile=hub "$hub" "$size"
[ -f "$dupes" ] || build/default/rendo_loggen --profile=dupes "$dupes" "$size"
[ -f "$crashmail" ] ||
  build/default/rendo_loggen --profile=crashmail "$crashmail" "$size"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The median of column A of FILE, or of column A over column B.
column() {
  awk -v a="$2" -v b="${3:-0}" '{ print b ? $a / $b : $a }' "$1" | median
}

# Prints "<rendo wall> <wc wall> <wall ratio> <rendo cpu> <wc cpu>
# <cpu ratio> <rendo peak KiB>" as medians over the runs, the command
# prefixed by "$@" (taskset, or nothing).
measure() {
  local log=$1
  shift
  "$@" "$rendo" "$log" -rx >/dev/null 2>&1
  "$@" wc -l "$log" >/dev/null
  local rows
  rows=$(mktemp)
  for _ in $(seq "$runs"); do
    read -r rw rc rk < <("$timeit" "$@" "$rendo" "$log" -rx)
    read -r ww wc _ < <("$timeit" "$@" wc -l "$log")
    echo "$rw $ww $rc $wc $rk" >>"$rows"
  done
  echo "$(column "$rows" 1) $(column "$rows" 2) $(column "$rows" 1 2)" \
    "$(column "$rows" 3) $(column "$rows" 4) $(column "$rows" 3 4)" \
    "$(column "$rows" 5)"
  rm -f "$rows"
}

# Prints one row of the table: the figures, rendo's nanoseconds a line and
# whether the ratio meets `target`.
row() {
  local name=$1 target=$2
  shift 2
  awk -v name="$name" -v t="$target" -v rw="$1" -v ww="$2" -v r="$3" \
    -v lines="$lines" '
    BEGIN {
      verdict = t == "" ? "" : (r <= t ? "   (target " t "x: met)" \
                                       : "   (target " t "x: missed)")
      printf "  %-10s  rendo %7.3f s (%4.1f ns a line)   wc -l %7.3f s   %5.2fx%s\n",
             name, rw, rw / lines * 1e9, ww, r, verdict
    }'
}

# bench LABEL LOG ONE_TARGET TWO_TARGET ALL_TARGET CPU_TARGET PEAK_TARGET_MIB
# (an empty target is none).
bench() {
  local label=$1 log=$2 one=$3 two=$4 all=$5 cpu=$6 peak=$7
  local cores
  cores=$(nproc)
  lines=$(wc -l <"$log")
  echo "$label: $log ($(du -mL "$log" | cut -f1) MB," \
    "$lines lines), medians of $runs runs"
  read -r rw ww r _ <<<"$(measure "$log" taskset -c 0)"
  row "one core" "$one" "$rw" "$ww" "$r"
  if ((cores >= 2)); then
    read -r rw ww r _ <<<"$(measure "$log" taskset -c 0,1)"
    row "two cores" "$two" "$rw" "$ww" "$r"
  fi
  read -r rw ww r rc wc cr kib <<<"$(measure "$log")"
  row "all $cores" "$all" "$rw" "$ww" "$r"
  awk -v t="$cpu" -v rc="$rc" -v wc="$wc" -v r="$cr" -v k="$kib" -v p="$peak" '
    BEGIN {
      verdict = t == "" ? "" : (r <= t ? "   (target " t "x: met)" \
                                       : "   (target " t "x: missed)")
      printf "  CPU on all  rendo %7.3f s   wc -l %7.3f s   %5.2fx%s\n",
             rc, wc, r, verdict
      mib = k / 1024
      verdict = p == "" ? "" : (mib <= p ? "   (target " p " MiB: met)" \
                                         : "   (target " p " MiB: missed)")
      printf "  peak memory on all cores: %.1f MiB%s\n", mib, verdict
    }'
}

bench "busy hub" "$hub" 4 2.5 0.8 5 ""
bench "duplicate-heavy" "$dupes" "" "" 1.5 "" 32
bench "CrashMail level 4" "$crashmail" 8 "" 2 "" ""
