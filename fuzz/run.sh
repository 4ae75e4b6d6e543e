#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target at the same time, each
# for the given number of seconds (default 60), starting from the seed
# corpus in fuzz/corpus/<target>/ and replaying fuzz/regressions/<target>/
# first. New inputs collect in build/fuzz/corpus/<target>/ (not in the
# repository); a crash, leak, timeout or out-of-memory input lands in
# build/fuzz/findings/<target>/ and makes the script fail. RENDO_FUZZ_WORK
# names another directory for the corpus, the findings and the logs, so
# that two runs can go on at once.
#
#   fuzz/run.sh [seconds] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
# The fuzzers work in a private directory of their own, so every path
# handed to them is absolute.
root=$PWD
# That directory goes to a RAM disk where there is one: the history writer
# synchronises every block to disk, which a real disk makes slow.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

seconds=${1:-60}
shift || true
all_targets=(log_line log_file log_chunks tosser_log areas history command_line whole_run)
targets=("${@:-${all_targets[@]}}")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

# Inputs longer than these teach little more and slow every run down.
declare -A max_len=([log_line]=4096 [log_file]=16384 [log_chunks]=16390
                    [tosser_log]=16387
                    [areas]=8192 [history]=8192 [command_line]=1024
                    [whole_run]=32768)
declare -A dict=([log_line]=vorn.dict [log_file]=vorn.dict
                 [log_chunks]=vorn.dict [whole_run]=vorn.dict
                 [tosser_log]=tossers.dict
                 [history]=history.dict)

bin_dir=$root/build/fuzz
out=${RENDO_FUZZ_WORK:-$bin_dir}
status=0
pids=()
for t in "${targets[@]}"; do
  bin=$bin_dir/${t}_fuzzer
  [[ -x $bin ]] || { echo "no fuzzer $bin" >&2; exit 2; }
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  rm -f "$out/findings/$t"/*
  # A regression input must pass before the fuzzing starts.
  if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
    if ! "$bin" -runs=0 "$root"/fuzz/regressions/"$t"/* >"$out/$t.replay.log" 2>&1; then
      echo "$t: a regression input fails, see $out/$t.replay.log" >&2
      status=1
      continue
    fi
  fi
  args=(-max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/findings/$t/")
  [[ -n ${dict[$t]:-} ]] && args+=(-dict="$root/fuzz/${dict[$t]}")
  "$bin" "${args[@]}" "$out/corpus/$t" "$root/fuzz/corpus/$t" >"$out/$t.log" 2>&1 &
  pids+=("$!:$t")
done

for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  t=${entry#*:}
  if ! wait "$pid"; then status=1; fi
  line=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$out/$t.log" | tail -1 || true)
  execs=$(grep -E 'stat::number_of_executed_units' "$out/$t.log" |
          awk '{print $2}' || true)
  if compgen -G "$out/findings/$t/*" >/dev/null; then
    status=1
    echo "$t: FINDING in $out/findings/$t/ (log: $out/$t.log)"
  else
    echo "$t: ${execs:-?} executions; ${line:-no statistics}"
  fi
done
exit $status
