#!/bin/sh
# Writes this folder's logs, settings and areas file anew: the test suite's
# small FidoNet of CrashMail systems and binkd runs its two nights under a
# fake clock, and its day by day truth is printed. Needs crashmail, binkd,
# faketime, zip and unzip; run from anywhere, after a build of the tests.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cd "$top"
cmake --build --preset default --target rendo_tests >/dev/null
RENDO_LAB_EXAMPLE_DIR=$here "$top/build/default/rendo_tests" \
  --gtest_also_run_disabled_tests --gtest_filter=FidoLabExample.DISABLED_Write \
  --gtest_brief=1
# binkd's lines have no year: a reader takes it from the log's time, which a
# checkout does not keep. The times of the last lines:
touch -d '2026-03-15 20:00:00 UTC' "$here/crashmail.log"
touch -d '2026-03-14 23:58:00 UTC' "$here/binkd.log" "$here/binkd-hub.log"
touch -d '2026-03-14 01:58:00 UTC' "$here/binkd-link.log"
