#!/usr/bin/env bash
# Runs the zip's rendo-nightly.bat under wine, night after night, in a
# scratch tree: a night with logs (posted, stored, logs deleted), a night
# without a log (status 0, says so), the last day of a month (the month's
# report too), a night whose history cannot be written (status 1, the logs
# stay) and a Windows without PowerShell (status 1, says so). The paths at
# the top of the batch file are set to the scratch tree, as a sysop sets
# them; PowerShell, which wine lacks, is a stand-in that tells the date the
# night is meant to have.
#
#   tests/nightly_batch.sh WINE_RUN RENDO_EXE WORK_DIR SOURCE_DIR
set -euo pipefail

wine_run=$(realpath "$1")
rendo_exe=$(realpath "$2")
work=$(realpath -m "$3")
source_dir=$(realpath "$4")

rm -rf "$work"
fido=$work/FIDO
bin=$work/BIN
mkdir -p "$fido/HISTORY" "$fido/MSG/STATS" "$bin"
cp "$rendo_exe" "$bin/rendo.exe"
# Wine's drive Z: is the root of the file system.
windows() { printf 'Z:%s' "${1//\//\\}"; }

# The batch file with its paths set to the tree, as a sysop sets them.
while IFS= read -r line; do
  case $line in
    "set FIDO="*) line="set FIDO=$(windows "$fido")" ;;
    "set HISTORY="*) line="set HISTORY=$(windows "$fido/HISTORY")" ;;
    "set STATS="*) line="set STATS=$(windows "$fido/MSG/STATS")" ;;
    "set RENDO="*) line="set RENDO=$(windows "$bin/rendo.exe")" ;;
  esac
  printf '%s\r\n' "$line"
done <"$source_dir/examples/nightly/rendo-nightly.bat" >"$work/rendo-nightly.bat"
printf '@echo %%NIGHT%%\r\n' >"$bin/powershell.bat"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
logs_in() { cp "$source_dir/examples/VORN1.LOG" "$source_dir/examples/VORN2.LOG" "$source_dir/examples/AREAS.BBS" "$fido/"; }

# One night whose PowerShell says "<month> <tomorrow's day>"; its status
# and what it added to RENDO-NIGHTLY.LOG.
night() {
  local before=0
  [ ! -f "$fido/RENDO-NIGHTLY.LOG" ] || before=$(wc -c <"$fido/RENDO-NIGHTLY.LOG")
  status=0
  NIGHT=$1 WINEPATH=$(windows "$bin") "$wine_run" cmd /c "$(windows "$work/rendo-nightly.bat")" \
    >/dev/null 2>&1 || status=$?
  said=$( (tail -c +$((before + 1)) "$fido/RENDO-NIGHTLY.LOG" 2>/dev/null || true) | tr -d '\r')
}

logs_in
night "2027-01 15"
[ "$status" = 0 ] || fail "a night with logs ended with status $status: $said"
if [ -e "$fido/VORN1.LOG" ] || [ -e "$fido/VORN2.LOG" ]; then fail "the logs were not deleted"; fi
[ -s "$fido/HISTORY/RENDO-2027-01.DAT" ] || fail "no history for 2027-01"
[ -s "$fido/DAILY.RPT" ] || fail "no DAILY.RPT"
if [ ! -e "$fido/MSG/STATS/2.MSG" ] || [ ! -e "$fido/MSG/STATS/3.MSG" ]; then
  fail "the reports were not posted"
fi
grep -q 'STATS\\2.MSG \[EchoMail Traffic\]$' <<<"$said" || fail "no message part announced: $said"
[ ! -e "$fido/MONTHLY.RPT" ] || fail "a monthly report mid-month"

night "2027-01 16"
[ "$status" = 0 ] || fail "a night without a log ended with status $status: $said"
grep -q '^rendo-nightly: no log matching VORN\*.LOG in .*: Vorn did not run today$' <<<"$said" ||
  fail "the quiet night does not say so: $said"

night "2027-01 01"
[ "$status" = 0 ] || fail "the month's last night ended with status $status: $said"
grep -q 'Statistics for 2027-01' "$fido/MONTHLY.RPT" 2>/dev/null || fail "no MONTHLY.RPT for 2027-01"

# A directory where the month's history should be: it cannot be opened
# (as root, which the tests may run as, a read-only file would be no
# obstacle).
logs_in
mv "$fido/HISTORY/RENDO-2027-01.DAT" "$fido/HISTORY/KEPT.DAT"
mkdir "$fido/HISTORY/RENDO-2027-01.DAT"
night "2027-01 17"
rmdir "$fido/HISTORY/RENDO-2027-01.DAT"
mv "$fido/HISTORY/KEPT.DAT" "$fido/HISTORY/RENDO-2027-01.DAT"
[ "$status" = 1 ] || fail "a night whose history cannot be written ended with status $status: $said"
[ -e "$fido/VORN1.LOG" ] || fail "the logs of a failed night were deleted"

rm "$bin/powershell.bat"
night ""
[ "$status" = 1 ] || fail "a night without a date ended with status $status"
grep -q '^rendo-nightly: PowerShell did not tell the date$' <<<"$said" || fail "no word of the date: $said"

if [ "$failures" -ne 0 ]; then
  echo "--- RENDO-NIGHTLY.LOG:"
  tr -d '\r' <"$fido/RENDO-NIGHTLY.LOG"
  exit 1
fi
echo "rendo-nightly.bat: every night as expected"
