#!/usr/bin/env bash
# Runs the Linux rendo and the Windows rendo.exe (under wine) side by side
# on the same inputs and arguments and compares what each leaves: console
# output, exit status and every file of its working directory; the same for
# rendo-chart and rendo-chart.exe. The Windows build may differ only as its
# platform rules say: console lines and the report, history and CSV files
# end in CR LF, the separator the program appends to the message directory
# is '\', and names on the console differ in letter case (Linux shows them
# as given, Windows keeps them upper-cased and shows input files in lower
# case). Message files, chart pages and SVG files must be equal byte for
# byte.
#
#   tests/compare_builds.sh WINE_RUN RENDO_EXE WORK_DIR [LINUX_RENDO]
#
# WINE_RUN runs a Windows program (the build's wine-run.sh); rendo-chart.exe
# is the one beside RENDO_EXE. Without LINUX_RENDO a Linux rendo and
# rendo-chart are built from this tree under WORK_DIR/host; with it,
# rendo-chart is the one beside it.
set -euo pipefail

wine_run=$(realpath "$1")
rendo_exe=$(realpath "$2")
work=$(realpath -m "$3")
linux_rendo=${4:+$(realpath "$4")}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
chart_exe=$(dirname "$rendo_exe")/rendo-chart.exe

rm -rf "$work/cases"
mkdir -p "$work/cases"
if [ -z "$linux_rendo" ]; then
  cmake -S "$source_dir" -B "$work/host" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$work/host" --target rendo rendo-chart -j 8 >/dev/null
  linux_rendo=$work/host/rendo
fi
linux_chart=$(dirname "$linux_rendo")/rendo-chart

failures=0
cases=0

# Lays out the inputs every case starts from.
inputs() {
  local dir=$1
  mkdir -p "$dir/msgs" "$dir/earlier"
  cp "$source_dir"/examples/VORN1.LOG "$source_dir"/examples/VORN2.LOG \
    "$source_dir"/examples/AREAS.BBS "$source_dir"/examples/RENDO.DAT "$dir"
  cp "$source_dir"/examples/earlier/VORN.LOG "$dir/earlier/VORN.LOG"
  # The first day of the week with CR LF line ends, a Ctrl-Z and the rest
  # of the file after it, as a DOS editor leaves a file.
  sed -n '1,60p' "$source_dir/examples/VORN1.LOG" | sed 's/$/\r/' >"$dir/CRLF.LOG"
  printf '\032Begin 01-09-1994 10:00:00\r\n+ E IGNORED 5\r\n' >>"$dir/CRLF.LOG"
  # NUL bytes, a line of 5000 characters, a date and time of odd shapes.
  {
    printf 'Begin 12-31-1993 10:00:00 Vorn\n'
    printf '+ E FIDO.NUL 3\0 (Sent=9)\n'
    printf '+ E %05000d 1\n' 0
    printf 'Begin 1993-12-31 25:61:61\n'
    printf '+ E FIDO.ODD 4294967297 (Sent=4294967295) (Dupes=1)\n'
    printf 'End 12-31-1993 10:05:00 (300 sec elapsed)\n'
  } >"$dir/ODD.LOG"
  printf 'header\n; comment\nC:\\FIDO\\A FIDO.NUL 1:234/6 1:234/7\nC:\\B FIDO.ODD\n' \
    >"$dir/ODD.BBS"
  printf 'a file\n' >"$dir/msgs/17.MSG"
}

# The Windows side's file or console text as the Linux side would have it.
unix_text() { sed 's/\r$//'; }
# The names in a history's log records (the sixth field on) in lower case.
fold_log_names() { sed -E '/^4,/ s/^(([^,]*,){5})(.*)$/\1\L\3/'; }
# True when every line feed of the file follows a carriage return.
bare_lf() { perl -0777 -ne 'exit(/(?<!\r)\n/ ? 1 : 0)' "$1"; }

# One case: a name, then the arguments. ENV holds extra environment;
# PROGRAM=chart runs rendo-chart instead of rendo.
run_case() {
  local name=$1
  shift
  local linux_program=$linux_rendo windows_program=$rendo_exe
  if [ "${PROGRAM:-}" = chart ]; then
    linux_program=$linux_chart
    windows_program=$chart_exe
  fi
  cases=$((cases + 1))
  local dir=$work/cases/$name
  mkdir -p "$dir"
  inputs "$dir/linux"
  inputs "$dir/windows"
  local linux_status=0 windows_status=0
  (cd "$dir/linux" && env ${ENV:-} "$linux_program" "$@" >../linux.out) ||
    linux_status=$?
  (cd "$dir/windows" && env ${ENV:-} "$wine_run" "$windows_program" "$@" \
    >../windows.out 2>/dev/null) || windows_status=$?
  local problems=""
  if [ "$linux_status" -gt 1 ] || [ "$windows_status" -gt 1 ]; then
    problems+="  a program did not run (status $linux_status, $windows_status)\n"
  fi
  [ "$linux_status" = "$windows_status" ] ||
    problems+="  exit status $linux_status on Linux, $windows_status on Windows\n"
  # Console: CR LF line ends, '\' after the message directory, names in
  # another letter case.
  bare_lf "$dir/windows.out" ||
    problems+="  a console line does not end in CR LF\n"
  if ! diff -qi <(unix_text <"$dir/windows.out" | sed 's#MSGS\\#MSGS/#g; s#NODIR\\#NODIR/#g') \
    "$dir/linux.out" >/dev/null; then
    problems+="  console differs:\n$(diff -i <(unix_text <"$dir/windows.out" | sed 's#MSGS\\#MSGS/#g; s#NODIR\\#NODIR/#g') "$dir/linux.out" | head -20 || true)\n"
  fi
  # Files: the same names (letter case aside), text files up to CR LF,
  # message files byte for byte.
  local linux_files windows_files
  linux_files=$(cd "$dir/linux" && find . -type f | tr 'A-Z' 'a-z' | sort)
  windows_files=$(cd "$dir/windows" && find . -type f | tr 'A-Z' 'a-z' | sort)
  [ "$linux_files" = "$windows_files" ] ||
    problems+="  files differ:\n$(diff <(echo "$windows_files") <(echo "$linux_files") || true)\n"
  while IFS= read -r file; do
    local other
    other=$(cd "$dir/windows" && find . -type f -ipath "$file" | head -1)
    [ -n "$other" ] || continue
    case "${file,,}" in
      *.msg)
        cmp -s "$dir/linux/$file" "$dir/windows/$other" ||
          problems+="  $file differs\n"
        ;;
      ./out*)
        # What this run wrote: CR LF on Windows, LF on Linux; a history's
        # log records name the logs as the console shows them.
        bare_lf "$dir/windows/$other" ||
          problems+="  $file has a line without CR LF\n"
        cmp -s <(unix_text <"$dir/windows/$other" | fold_log_names) \
          <(fold_log_names <"$dir/linux/$file") ||
          problems+="  $file differs\n"
        ;;
      *)
        cmp -s "$dir/linux/$file" "$dir/windows/$other" ||
          problems+="  $file differs\n"
        ;;
    esac
  done < <(cd "$dir/linux" && find . -type f | sort)
  if [ -n "$problems" ]; then
    failures=$((failures + 1))
    printf 'DIFFERS: %s (%s)\n%b' "$name" "$*" "$problems"
  else
    printf 'same: %s\n' "$name"
  fi
}

epoch="SOURCE_DATE_EPOCH=757468800 TZ=UTC"

ENV="" run_case no-arguments
ENV="" run_case help HELP
ENV="" run_case help-switch -h
ENV="" run_case help-late VORN1.LOG ?
ENV="" run_case version --version
ENV="" run_case missing-log NONE.LOG
ENV="" run_case unknown-switch VORN1.LOG -X -rt -oOUT.RPT
ENV="" run_case rejected-letter VORN1.LOG -rq
ENV="" run_case example 'VORN*.LOG' -iRENDO.DAT -aAREAS.BBS -oOUT.RPT
ENV="" run_case lower-case-names 'vorn*.log' -irendo.dat -aareas.bbs -oout.rpt
ENV="$epoch" run_case history-write earlier/VORN.LOG -lOUT.DAT -rx
ENV="SOURCE_DATE_EPOCH=757468799 TZ=XXX-10" run_case history-east VORN2.LOG -lOUT.DAT -rx
ENV="SOURCE_DATE_EPOCH=757468799 TZ=EST5" run_case history-west VORN2.LOG -lOUT.DAT -rx
ENV="$epoch" run_case history-both 'VORN*.LOG' -iRENDO.DAT -lOUT.DAT -oOUT.RPT -aAREAS.BBS
ENV="$epoch" run_case history-only -iRENDO.DAT -oOUT.RPT
ENV="$epoch" run_case messages VORN1.LOG -aAREAS.BBS -mmsgs -uSysop_Name -xAll_Readers -tWeekly Report
ENV="$epoch" run_case messages-and-file VORN2.LOG -aAREAS.BBS -mmsgs/ -oOUT.RPT -rtnd
ENV="" run_case sorts-1 VORN1.LOG -aAREAS.BBS -oOUT.RPT -nP -sA -dC -f.
ENV="" run_case sorts-2 VORN1.LOG -aAREAS.BBS -oOUT.RPT -nD -sD -dN -w
ENV="" run_case sorts-3 VORN2.LOG -aAREAS.BBS -oOUT.RPT -nI -sI -z5
ENV="" run_case sorts-4 VORN2.LOG -aAREAS.BBS -oOUT.RPT -nN -sN -f*
ENV="" run_case sorts-5 VORN2.LOG -aAREAS.BBS -oOUT.RPT -nO -s0 -n0 -z40000
ENV="" run_case each-report 'VORN*.LOG' -aAREAS.BBS -oOUT.RPT -rrz
ENV="" run_case debug-areas VORN1.LOG -aAREAS.BBS -oOUT.RPT -q -q -rt
ENV="" run_case delete-logs 'VORN*.LOG' -aAREAS.BBS -oOUT.RPT -k
ENV="" run_case crlf-log CRLF.LOG -aAREAS.BBS -oOUT.RPT
ENV="" run_case odd-inputs ODD.LOG -aODD.BBS -oOUT.RPT
ENV="$epoch" run_case odd-history ODD.LOG -aODD.BBS -lOUT.DAT -rx
ENV="" run_case no-areas-file VORN1.LOG -aNONE.BBS -oOUT.RPT
ENV="" run_case report-dir-missing VORN1.LOG -oNODIR/OUT.RPT -k
ENV="" run_case message-dir-missing VORN1.LOG -mNODIR -k
ENV="" run_case history-dir-missing VORN1.LOG -lNODIR/OUT.DAT -k -rx
ENV="" run_case history-read-missing -iNONE.DAT
ENV="" run_case title-rest VORN1.LOG -oOUT.RPT -rt -tMy Title -k

# rendo-chart on the example history: the page, each chart as SVG, the
# daily numbers as CSV (text: CR LF on Windows), a period, mistakes.
PROGRAM=chart ENV="" run_case chart-page -iRENDO.DAT -oCHART.HTML -tHarbour Lights
PROGRAM=chart ENV="" run_case chart-default
PROGRAM=chart ENV="" run_case chart-traffic -oCHART.SVG -ct -b1993-12-21 -e1993-12-25
PROGRAM=chart ENV="" run_case chart-areas -oCHART.SVG -ca -n3
PROGRAM=chart ENV="" run_case chart-map -oCHART.SVG -cm
PROGRAM=chart ENV="" run_case chart-links -oCHART.SVG -cl -n1
PROGRAM=chart ENV="" run_case chart-csv -irendo.dat -oOUT.CSV
PROGRAM=chart ENV="" run_case chart-help -h
PROGRAM=chart ENV="" run_case chart-bad-switch -x -oCHART.HTML
PROGRAM=chart ENV="" run_case chart-no-history -iNONE*.DAT
PROGRAM=chart ENV="" run_case chart-empty-period -b1995-01-01
PROGRAM=chart ENV="" run_case chart-dir-missing -oNODIR/CHART.HTML

echo "$cases cases, $failures differ"
[ "$failures" -eq 0 ]
