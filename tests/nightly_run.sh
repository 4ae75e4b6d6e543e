#!/bin/sh
# Runs the nightly job of examples/nightly/ as the README's Install section
# sets it up, as an unprivileged user, in a scratch tree. The section's own
# commands run there, read from the README: sudo left out, every absolute
# path but /dev/null moved into the tree, the test's user and group for
# fido (running as root, the user nobody: then everything around what they
# make is not writable for it). The job is started by the line they copy
# into cron.d, its paths moved the same way, as cron starts it (its output
# appended to the log file they made), and its settings point into the
# tree through the environment. CrashMail is the real one where it is
# installed, on the settings the section copies, their paths moved into
# the tree: its SCAN must put the posted reports into a packet for the
# uplink. Where it is not, a stand-in notes its command.
#
# Nights: one with logs (posted, stored, exported, logs deleted), one
# without a log (status 0, says so), one whose LOGS has a directory part
# and "*.*" for a log without a dot (read and deleted, as rendo matches),
# one of those without a log, one whose rendo is broken (status 1, not a
# quiet night), one whose history cannot be written (status 1, the log
# stays), and the last day of a month (the monthly report too). The dates
# are pinned with faketime when it is installed.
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
  group=$(id -gn nobody)
else
  as_user() { "$@"; }
  user=$(id -un)
  group=$(id -gn)
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
chmod 755 "$tree"
bin=$tree/usr/local/bin
spool=$tree/var/spool/fido
history=$tree/var/lib/rendo
log=$tree/var/log/rendo.log

# What the system and the package bring (their own tests check the
# package): the system's directories, rendo, and the job's files where the
# package puts them, the script executable.
examples=$tree/usr/share/doc/rendo/examples
mkdir -p "$bin" "$examples" "$tree/etc/systemd/system" "$tree/etc/cron.d" \
  "$tree/var/log" "$tree/var/spool" "$tree/var/lib"
install -m 755 "$rendo" "$bin/rendo"
install -m 755 "$source_dir/examples/nightly/rendo-nightly" "$examples/"
for file in rendo-nightly.service rendo-nightly.timer rendo-nightly.cron \
  crashmail.prefs; do
  install -m 644 "$source_dir/examples/nightly/$file" "$examples/"
done

# The Install section's commands, their continued lines joined.
awk '
  /^#/ { inside = $0 == "### Setting up the nightly job"; next }
  !inside || !/^    / { joined = ""; next }
  {
    line = $0
    sub(/^ +/, "", line)
    if (joined != "") line = joined " " line
    if (line ~ /\\$/) { joined = substr(line, 1, length(line) - 1); next }
    joined = ""
    print line
  }' "$source_dir/README.md" >"$tree/install-commands"
[ -s "$tree/install-commands" ] || fail "no commands in the README's Install section"

# Each command as its words (none of them quoted or expanded by a shell),
# run without a shell: a word this test does not know fails it rather
# than run on the machine itself.
while IFS= read -r command; do
  set -f
  # shellcheck disable=SC2086 # the words of the command
  set -- $command
  set +f
  [ "${1:-}" != sudo ] || shift
  case ${1:-} in
    adduser)
      case " $* " in
        *" --system "*" --home /var/spool/fido fido ") ;;
        *) fail "the Install section makes no system user fido: $command" ;;
      esac
      continue ;;
    # systemd's commands, and the cron line for the journal.
    systemctl | journalctl | [0-9]*) continue ;;
    install | cp) ;;
    *) fail "a command this test does not know: $command"; continue ;;
  esac
  words=$#
  previous=
  for word; do
    case $previous:$word in
      -o:fido) word=$user ;;
      -g:fido) word=$group ;;
      *:/dev/null) ;;
      *:/*) word=$tree$word ;;
      *:*[!A-Za-z0-9_./=:-]* | *:*fido*) fail "a word this test does not know: $word in $command" ;;
    esac
    previous=$word
    set -- "$@" "$word"
  done
  shift "$words"
  "$@" || fail "the Install command failed: $command"
done <"$tree/install-commands"

# The CrashMail settings they put into Vorn's directory, their paths (all
# under /var/spool/fido) changed together, the file kept as it was made.
if [ -e "$spool/crashmail.prefs" ]; then
  sed "s|/var/spool/fido|$spool|g" "$spool/crashmail.prefs" >"$tree/crashmail.prefs"
  cat "$tree/crashmail.prefs" >"$spool/crashmail.prefs"
else
  fail "the Install section puts no crashmail.prefs into /var/spool/fido"
fi
if command -v crashmail >/dev/null; then
  real_crashmail=1
else
  real_crashmail=
  echo "(crashmail is not installed: a stand-in notes its command, nothing is exported)"
  cat >"$bin/crashmail" <<EOF
#!/bin/sh
echo "crashmail \$*" >>"$spool/crashmail.called"
EOF
  chmod 755 "$bin/crashmail"
fi

# The job as the cron line starts it, its absolute paths moved into the
# tree.
cron_line=$(grep -v '^#' "$tree/etc/cron.d/rendo-nightly" | grep -v '^ *$' || true)
set -f
# shellcheck disable=SC2086 # the fields of the line
set -- $cron_line
set +f
if [ "$#" -lt 7 ] || [ "$6" != fido ]; then
  fail "the cron line does not run a command as fido: $cron_line"
fi
job=$(printf '%s\n' "$cron_line" | sed -E "s/^([^ ]+ +){6}//; s#(^| |>)/#\\1$tree/#g")
set -f
for word in $job; do
  word=${word#>>}
  case $word in
    /dev/null | "$tree"/*) ;;
    /*) fail "the cron line names a path outside the tree: $job" ;;
  esac
done
set +f
[ -e "$log" ] || fail "the Install section makes no $log"

logs_in() {
  cp "$source_dir/examples/VORN1.LOG" "$source_dir/examples/VORN2.LOG" \
    "$source_dir/examples/AREAS.BBS" "$spool/"
  [ "$user" != nobody ] || chown nobody "$spool"/*.LOG "$spool/AREAS.BBS"
}

pinned() { command -v faketime >/dev/null; }

# One night at `when` (a faketime date, or "" for now), with the settings
# that follow in the environment: the job as cron starts it; its status,
# and what it added to the log in $log.night.
night() {
  when=$1
  shift
  : >"$log.before"
  cp "$log" "$log.before" 2>/dev/null || true
  if [ -n "$when" ] && pinned; then
    set -- "$@" faketime "$when"
  fi
  set -- "$@" sh -c "$job"
  status=0
  # A sanitizer build's rendo would refuse faketime's library before its
  # own runtime.
  as_user env -i PATH="$bin:/usr/bin:/bin" FIDO="$spool" \
    HISTORY="$history" TZ=UTC \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$@" || status=$?
  tail -n +"$(($(wc -l <"$log.before") + 1))" "$log" >"$log.night" 2>/dev/null || true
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
if [ -n "$real_crashmail" ]; then
  packets=$(find "$spool/outbound" -name '*.pkt' 2>/dev/null || true)
  if [ -z "$packets" ]; then
    fail "CrashMail's SCAN exported nothing: $(ls -R "$spool")"
  else
    # shellcheck disable=SC2086 # the packets' paths hold no blank
    grep -q -a "EchoMail Traffic for 1:234/5" $packets ||
      fail "the uplink's packet holds no EchoMail Traffic report"
  fi
else
  grep -q "^crashmail SETTINGS $spool/crashmail.prefs SCAN$" "$spool/crashmail.called" ||
    fail "the tosser did not scan"
fi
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
echo "the nightly job ran as $user, set up as the README says: every night as expected"
