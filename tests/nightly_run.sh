#!/bin/sh
# Runs the nightly job of examples/nightly/ as shipped, as an unprivileged
# user, in a scratch tree laid out as the README's Install section lays out
# the real one: the mail directory, the history directory and the log file
# owned by that user, everything around them not writable for it. The
# script is installed executable, run the way the cron line runs it (output
# appended to the log file), and its settings point into the scratch tree
# through the environment. CrashMail is a stand-in that notes its command.
#
# Nights: one with logs (posted, stored, logs deleted), one without a log
# (status 0, says so), one whose LOGS has a directory part and "*.*" for a
# log without a dot (read and deleted, as rendo matches), one of those
# without a log, one whose rendo is broken (status 1, not a quiet night),
# one whose history cannot be written (status 1, the log stays), and the
# last day of a month (the monthly report too). The dates are pinned with
# faketime when it is installed.
#
#   tests/nightly_run.sh RENDO SOURCE_DIR
set -eu

rendo=$1
source_dir=$2

if [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "SKIPPED: running as root, with no setpriv or no user nobody"
    exit 0
  fi
  as_user() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
  user=nobody
else
  as_user() { "$@"; }
  user=$(id -un)
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
chmod 755 "$tree"
bin=$tree/usr/local/bin
spool=$tree/var/spool/fido
history=$tree/var/lib/rendo
log=$tree/var/log/rendo.log
mkdir -p "$bin" "$spool/msg/stats" "$history" "$tree/var/log"
# What the Install section has the administrator do.
install -m 755 "$source_dir/examples/nightly/rendo-nightly" "$bin/rendo-nightly"
install -m 755 "$rendo" "$bin/rendo"
cat >"$bin/crashmail" <<EOF
#!/bin/sh
echo "crashmail \$*" >>"$spool/crashmail.called"
EOF
chmod 755 "$bin/crashmail"
: >"$log"
if [ "$user" = nobody ]; then
  chown -R nobody "$spool" "$history" "$log"
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

logs_in() {
  cp "$source_dir/examples/VORN1.LOG" "$source_dir/examples/VORN2.LOG" \
    "$source_dir/examples/AREAS.BBS" "$spool/"
  [ "$user" != nobody ] || chown nobody "$spool"/*.LOG "$spool/AREAS.BBS"
}

pinned() { command -v faketime >/dev/null; }

# One night at `when` (a faketime date, or "" for now), with the settings
# that follow in the environment: the job as cron starts it; its status.
night() {
  when=$1
  shift
  : >"$log.before"
  cp "$log" "$log.before"
  if [ -n "$when" ] && pinned; then
    set -- "$@" faketime "$when"
  fi
  # shellcheck disable=SC2016 # the inner shell expands them
  set -- "$@" sh -c '"$0" >>"$1" 2>&1' "$bin/rendo-nightly" "$log"
  status=0
  # A sanitizer build's rendo would refuse faketime's library before its
  # own runtime.
  as_user env -i PATH="$bin:/usr/bin:/bin" FIDO="$spool" \
    HISTORY="$history" TZ=UTC \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$@" || status=$?
  tail -n +"$(($(wc -l <"$log.before") + 1))" "$log" >"$log.night"
}

# A night with the week's logs.
logs_in
night "2027-01-14 23:55:00"
[ "$status" = 0 ] || fail "a night with logs ended with status $status"
for old in VORN1.LOG VORN2.LOG; do
  [ ! -e "$spool/$old" ] || fail "$old was not deleted"
done
[ -s "$spool/DAILY.RPT" ] || fail "no DAILY.RPT"
if [ ! -e "$spool/msg/stats/2.msg" ] || [ ! -e "$spool/msg/stats/3.msg" ]; then
  fail "the reports were not posted: $(ls "$spool/msg/stats")"
fi
grep -q "^writing message part 1 to $spool/msg/stats/2.msg \[EchoMail Traffic\]$" "$log.night" ||
  fail "no message part announced"
grep -q "^crashmail SETTINGS $spool/crashmail.prefs SCAN$" "$spool/crashmail.called" ||
  fail "the tosser did not scan"
if pinned; then
  [ -s "$history/RENDO-2027-01.DAT" ] || fail "no history for 2027-01"
  [ ! -e "$spool/MONTHLY.RPT" ] || fail "a monthly report mid-month"
fi
history_after_first=$(cat "$history"/RENDO-*.DAT 2>/dev/null || true)

# A night without a Vorn run: nothing to read is not a failure.
night "2027-01-15 23:55:00"
[ "$status" = 0 ] || fail "a night without a log ended with status $status"
grep -q "^rendo-nightly: no log matching VORN\*.LOG in $spool: Vorn did not run today$" "$log.night" ||
  fail "the quiet night does not say so: $(cat "$log.night")"
[ "$(cat "$history"/RENDO-*.DAT 2>/dev/null || true)" = "$history_after_first" ] ||
  fail "the quiet night changed the history"

# Logs in a directory of their own, one without a dot in its name: LOGS
# matches as it would on rendo's command line (the directory in another
# case, "*.*" any name).
as_user mkdir "$spool/VORN"
cp "$source_dir/examples/earlier/VORN.LOG" "$spool/VORN/EARLIER"
[ "$user" != nobody ] || chown nobody "$spool/VORN/EARLIER"
night "2027-01-16 23:55:00" LOGS='vorn/*.*'
[ "$status" = 0 ] || fail "a night with LOGS vorn/*.* ended with status $status"
grep -q "^reading log file vorn/EARLIER (" "$log.night" ||
  fail "LOGS vorn/*.* did not read vorn/EARLIER: $(cat "$log.night")"
[ ! -e "$spool/VORN/EARLIER" ] || fail "vorn/EARLIER was not deleted"
night "2027-01-17 23:55:00" LOGS='vorn/*.*'
[ "$status" = 0 ] || fail "a night without a log in vorn/ ended with status $status"
grep -q "^rendo-nightly: no log matching vorn/\*\.\* in $spool: Vorn did not run today$" "$log.night" ||
  fail "the quiet night of vorn/*.* does not say so: $(cat "$log.night")"

# A rendo that cannot run (a library missing, say) is a failure, not a
# night without a log.
logs_in
mv "$bin/rendo" "$bin/rendo.built"
printf '#!/bin/sh\necho "rendo: error while loading shared libraries" >&2\nexit 127\n' >"$bin/rendo"
chmod 755 "$bin/rendo"
night "2027-01-18 23:55:00"
mv "$bin/rendo.built" "$bin/rendo"
[ "$status" = 1 ] || fail "a night whose rendo cannot run ended with status $status"
grep -q "^rendo-nightly: cannot tell whether a log matches VORN\*.LOG$" "$log.night" ||
  fail "the night whose rendo cannot run does not say so: $(cat "$log.night")"
[ -e "$spool/VORN1.LOG" ] || fail "the night whose rendo cannot run lost VORN1.LOG"

# A night whose history cannot be written: a failure, and the logs stay.
logs_in
month_file=$(ls "$history"/RENDO-*.DAT 2>/dev/null || echo "$history/RENDO-none.DAT")
as_user chmod 444 "$month_file"
# shellcheck disable=SC2016 # the inner shell expands it
if as_user sh -c ': >>"$1"' sh "$month_file" 2>/dev/null; then
  echo "(the history stays writable for $user: that night is not run)"
else
  night "2027-01-19 23:55:00"
  [ "$status" = 1 ] || fail "a night that could not store its history ended with status $status"
  if [ ! -e "$spool/VORN1.LOG" ] || [ ! -e "$spool/VORN2.LOG" ]; then
    fail "the logs of a failed night were deleted"
  fi
  grep -q "^Can't open history file ($month_file) for write$" "$log.night" ||
    fail "the failed night does not say why"
fi
as_user chmod 644 "$month_file"

# The last day of a month: the month's report follows the day's.
if pinned; then
  night "2027-01-31 23:55:00"
  [ "$status" = 0 ] || fail "the month's last night ended with status $status"
  [ -s "$spool/MONTHLY.RPT" ] || fail "no MONTHLY.RPT on the last day"
  grep -q "Statistics for 2027-01" "$spool/MONTHLY.RPT" ||
    fail "MONTHLY.RPT has no title for the month"
else
  echo "(faketime is not installed: the month's last night is not run)"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- the job's log:"
  cat "$log"
  exit 1
fi
echo "the nightly job ran as $user: every night as expected"
