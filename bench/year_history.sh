#!/usr/bin/env bash
# Writes a year of history: 52 weekly Vorn logs of a made-up system (35
# areas, five links and local mail; more traffic in winter and at weekends,
# an echo that starts in spring and one that dies in autumn, a week in
# August without any run), each appended by `rendo -l` to one history file,
# then charts it with rendo-chart.
#
#   bench/year_history.sh [OUT_DIR]        (build/year)
#
# The logs and the history land in OUT_DIR, the page in OUT_DIR/YEAR.HTML.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/year}
cmake --preset default >/dev/null
cmake --build --preset default --target rendo rendo-chart >/dev/null
mkdir -p "$out"
rm -f "$out"/WEEK*.LOG "$out"/YEAR.DAT

# One log a week: a toss-and-scan run at 02:00 and a scan at 19:00 every
# day, the packets of each link carrying that link's areas.
write_week() {  # write_week WEEK FILE
  awk -v week="$1" '
    function days_in(m, y) {
      if (m == 2) return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28
      return (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31
    }
    function poisson(mean,   n, p, l) {  # small means; normal beyond
      if (mean > 30) return int(mean + sqrt(mean) * (rand() + rand() + rand() - 1.5) * 2)
      l = exp(-mean); n = 0; p = rand()
      while (p > l) { n++; p *= rand() }
      return n
    }
    BEGIN {
      srand(1994 * 100 + week)
      split("1:234/6 1:234/7 1:234/8 2:250/100 1:234/12", link, " ")
      nareas = split("SYSOP FIDO.GENERAL NET234 FN_SYSOP C_ECHO PASCAL DOS.HELP " \
        "WINDOWS OS2PROG QUICKBASIC 80XXX COMM.PROGRAMMING MODEM TECH HUMOR SCIFI " \
        "PHOTO GENEALOGY COOKING GUITAR CHESS CPM ELECTRONICS HAM_RADIO AVIATION " \
        "WEATHER BBS_ADS NET_ECHO LINUX.GENERAL INTERNET TREK WRITING BIKING " \
        "ENGLISH_TUTOR_WORLD ASIAN_LINK", area, " ")
      for (i = 1; i <= nareas; i++) {
        from[i] = i <= 4 ? 1 : i <= 12 ? 2 : i <= 22 ? 3 : i <= 27 ? 4 : (i % 2 ? 1 : 5)
        mean[i] = 14.0 / (1 + (i - 1) * 0.35)
      }
      # 1994-01-03 is a Monday; day 0 of the year is that Monday.
      y = 1994; m = 1; d = 3
      for (k = 0; k < (week - 1) * 7; k++) { if (++d > days_in(m, y)) { d = 1; if (++m > 12) { m = 1; y++ } } }
      for (day = 0; day < 7; day++) {
        doy = (week - 1) * 7 + day
        date = sprintf("%02d-%02d-%04d", m, d, y)
        if (!(doy >= 210 && doy < 217)) {
          season = 1 + 0.45 * cos((doy - 20) * 3.14159 / 182.5)
          weekend = (day >= 5) ? 1.3 : 1.0
          trend = 0.85 + doy / 1000
          clock = 7200 + int(rand() * 60)
          printf "Begin %s %02d:%02d:%02d Vorn/386 v2.10 TOSS SCAN\r\n", date, clock / 3600, clock / 60 % 60, clock % 60
          email = 0; sent = 0; dupes = 0
          for (l = 1; l <= 5; l++) {
            printf "& Unpacking %08X.MO%d from %s; %db\r\n", week * 10000 + doy * 10 + l, day, link[l], 2000 + int(rand() * 60000)
            printf "@ Processing %08X.PKT S=%db D=1:234/5 O=%s (Type 2+)\r\n", week * 20000 + doy * 10 + l, 5000 + int(rand() * 120000), link[l]
            for (i = 1; i <= nareas; i++) {
              if (from[i] != l) continue
              f = mean[i] * season * weekend * trend
              if (area[i] == "LINUX.GENERAL") f = doy < 90 ? 0 : 3 + (doy - 90) / 25.0
              if (area[i] == "GUITAR" && doy > 270) f = 0
              if (area[i] ~ /^(BIKING|ENGLISH_TUTOR_WORLD|ASIAN_LINK)$/) f = 0.08
              n = poisson(f); dup = rand() < 0.06 ? 1 + int(rand() * 3) : 0
              if (n == 0 && dup == 0) continue
              out = n * (1 + int(rand() * 4))
              email += n; sent += out; dupes += dup
              printf "+ E %-22s %d (Sent=%d) (Dupes=%d)\r\n", area[i], n, out, dup
            }
            if (rand() < 0.3) printf "# Mail addressed to 1:234/5 ....... %d\r\n", 1 + int(rand() * 3)
          }
          printf "* Totals (EMail=%d) (Sent=%d) (Dupes=%d)\r\n", email, sent, dupes
          elapsed = 30 + int(email / 3)
          clock += elapsed
          printf "End %s %02d:%02d:%02d (%d sec elapsed)\r\n\r\n", date, clock / 3600, clock / 60 % 60, clock % 60, elapsed
          clock = 68400 + int(rand() * 600)
          printf "Begin %s %02d:%02d:%02d Vorn/386 v2.10 SCAN\r\n", date, clock / 3600, clock / 60 % 60, clock % 60
          n = poisson(3 * weekend)
          printf "- Exported %d from SYSOP\r\n", n
          if (rand() < 0.5) printf "%% PACK: Sent ....... %d\r\n", 1 + int(rand() * 4)
          printf "* Totals (EMail=0) (Sent=%d)\r\n", n
          printf "End %s %02d:%02d:%02d (%d sec elapsed)\r\n\r\n", date, (clock + 20) / 3600, (clock + 20) / 60 % 60, (clock + 20) % 60, 20
        }
        if (++d > days_in(m, y)) { d = 1; if (++m > 12) { m = 1; y++ } }
      }
    }' >"$2"
}

for week in $(seq 1 52); do
  log=$(printf '%s/WEEK%02d.LOG' "$out" "$week")
  write_week "$week" "$log"
  build/default/rendo "$log" -l"$out/YEAR.DAT" -rx >/dev/null
done
build/default/rendo-chart -i"$out/YEAR.DAT" -o"$out/YEAR.HTML" -tA year at Harbour Lights BBS |
  tail -n 1
