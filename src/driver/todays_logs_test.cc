// Whole runs over the logs of today's tossers and binkd: the CrashMail
// example of examples/crashmail (whose day by day truth its README gives),
// small logs of each CrashMail level, a period of Vorn's and CrashMail's
// logs, and the switches -e, -g and -p. The expected reports are reasoned
// from what the logs hold, figure by figure.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/console.h"
#include "testing/docs.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::banner;
using testing::read_file;
using testing::read_text_output;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::set_file_time;
using testing::source_path;
using testing::write_file;

// 2026-03-14 23:58:00 UTC, when the example's binkd wrote its last line.
constexpr int64_t kBinkdLastLine = 1773532680;

void copy_example(const std::string& name) {
  write_file(name, read_file(source_path("examples/crashmail/" + name)));
}

// The example's CrashMail log and binkd's, read together, with the areas
// file CrashExport wrote. Friday 13 March: 21 messages (NET234 8, SYSOP 3,
// COOKING 4, TREK 2, C_ECHO 4), 18 dupes, 2 netmails in, 1 out, 20 copies,
// 4 runs, 9 packets; Saturday: 8 messages, 7 copies, 1 run, 2 packets, the
// bundle that binkd received at 23:58 and CrashMail unpacked at 23:59:59;
// Sunday: the run of 23:59:59 ends (2 seconds, tossed and scanned) with
// C_ECHO 3, 5 dupes from 1:234/6, 1 netmail, 3 copies, 1 packet, and one
// more run. binkd's log ends on Saturday: Sunday's bundles are
// CrashMail's (none).
const char kExampleReport[] =
    "\n"
    "                 EchoMail Processing Log of Activity for 1:234/5\n"
    "\n"
    "                               Runtime Statistics\n"
    "                               ==================\n"
    "\n"
    "                                Period: 2026-03-13 to 2026-03-15\n"
    "               Inbound compressed mail: 1702 bytes  (2 bundles)\n"
    "                       Inbound packets: n/a bytes  (12 packets)\n"
    "                      Inbound echomail: 32\n"
    "               Outbound echomail [log]: 30\n"
    "          Inbound:Outbound ratio [log]: 1:0.9\n"
    // NET234 11 x 2, SYSOP 5 x 2, C_ECHO 7 x 1, COOKING 6 x 1, TREK 3 x 0.
    "              Outbound echomail [calc]: 45\n"
    "         Inbound:Outbound ratio [calc]: 1:1.4\n"
    "                    Duplicate echomail: 23\n"
    "                       Inbound netmail: 3\n"
    "                      Outbound netmail: 1\n"
    "                        Number of runs: 7\n"
    "                       Mailer sessions: 5\n"
    "                 Total processing time: 2 seconds\n"
    "                        Toss-only time: 0 seconds\n"
    "                        Scan-only time: 0 seconds\n"
    "                        Toss-Scan time: 2 seconds\n"
    "\n"
    " Figures from the logs of CrashMail and binkd.\n"
    " Where only some days' logs tell a figure, it is the sum of those days.\n"
    "\n"
    "\n"
    "                         Inbound Distribution Statistics\n"
    "                         ===============================\n"
    "                        Period: 2026-03-13 to 2026-03-15\n"
    "\n"
    // binkd's bare packets from 1:234/7 (8912 + 6938 + 8912 + 4867 + 2600)
    // and the five bad ones from 1:234/6 (40 + 405 + 3 x 2156) beside its
    // bundles (933 + 769); the share is of all bytes received.
    " NET ADDRESS           PACKETS  BUNDLES    DUPES  TRAFFIC\n"
    " ================ ============ ======== ======== ========\n"
    " 1:234/7                 32229        0        9   78.91%\n"
    " 1:234/6                  6913     1702       14   21.09%\n"
    "\n"
    " TOTALS:                 39142     1702       23  100.00%\n"
    "\n"
    " Figures from the logs of CrashMail and binkd.\n"
    " Where only some days' logs tell a figure, it is the sum of those days.\n"
    "\n"
    "\n"
    "                              Duplicate Statistics\n"
    "                              ====================\n"
    "                        Period: 2026-03-13 to 2026-03-15\n"
    "\n"
    "\n"
    "\n"
    " 1:234/6     NET234           9  SYSOP            5  \n"
    "\n"
    " 1:234/7     NET234           6  SYSOP            3  \n"
    "\n"
    " TOTAL:                      23\n"
    "\n"
    " Figures from the logs of CrashMail and binkd.\n"
    "\n"
    "\n"
    "                                EchoMail Traffic\n"
    "                                ================\n"
    "                        Period: 2026-03-13 to 2026-03-15\n"
    "\n"
    " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY "
    "TRAFFIC\n"
    " ======================== ======= ======= ======= ======= ======= "
    "=======\n"
    " C_ECHO                         7       2       0       4       0  "
    "21.88%   \n"
    " COOKING                        6       2       0       4       0  "
    "18.75%   \n"
    " NET234                        11       3      15       8       0  "
    "34.38% ! \n"
    " SYSOP                          5       1       8       3       0  "
    "15.62% ! \n"
    " TREK                           3       1       0       2       0   "
    "9.38%   \n"
    "\n"
    " ALL AREAS                     32      10      23                 "
    "100.00%\n"
    "\n"
    "  ! = duplicate (in 2 areas)\n"
    "\n"
    " Figures from the logs of CrashMail and binkd.\n"
    "\n"
    "\n"
    "                              Zero Traffic Summary\n"
    "                              ====================\n"
    "                        Period: 2026-03-13 to 2026-03-15\n"
    "\n"
    " 4 of 9 areas had no traffic during the report period.\n"
    "\n"
    " AMIGA            BAD              GUITAR           STATS           \n"
    "\n"
    " Figures from the logs of CrashMail and binkd.\n";

TEST(TodaysLogsTest, TheCrashMailExampleWithBinkdReportsWhatItsNightsSent) {
  ScratchDir dir;
  ScopedEnv tz("TZ", "UTC");
  copy_example("crashmail.log");
  copy_example("binkd.log");
  copy_example("areas.bbs");
  set_file_time("binkd.log", kBinkdLastLine);
  RunResult r = run_rendo({"crashmail.log", "-gbinkd.log", "-aareas.bbs",
                           "-oweek.rpt", "-p1:234/5", "-lweek.dat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.console,
      banner() + std::string("reading log file crashmail.log (13886 bytes, "
                             "CrashMail)\n"
                             "  processing 2026-03-13\n"
                             "  processing 2026-03-14\n"
                             "  processing 2026-03-15\n"
                             "reading log file binkd.log (8720 bytes, binkd)\n"
                             "writing to history file (week.dat)\n"
                             "collecting additional areas from areas.bbs ... 9 "
                             "areas\n"
                             "generating report to file " +
                             as_kept("week.rpt") + "\n"));
  EXPECT_EQ(read_text_output("week.rpt"), kExampleReport);
  // The history keeps what the logs told: its reports are the same.
  r = run_rendo({"-iweek.dat", "-aareas.bbs", "-oagain.rpt", "-p1:234/5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_text_output("again.rpt"), kExampleReport);
  // And rendo-chart shows what is unknown as n/a the same way.
  r = testing::run_rendo_chart({"-iweek.dat", "-oweek.html"});
  EXPECT_EQ(r.status, 0);
  const std::string page = read_file("week.html");
  for (const char* cell :
       {"<td>Inbound echomail</td><td class=\"n\">32</td>",
        "<td>Inbound packets</td><td class=\"n\">12</td><td>n/a bytes</td>",
        "<td>Inbound compressed mail</td><td class=\"n\">2 bundles</td>"
        "<td>1,702 bytes</td>",
        "<td>Mailer sessions</td><td class=\"n\">5</td>",
        "<td>Figures from the logs of</td><td class=\"n\">CrashMail, "
        "binkd</td>",
        "its inbound echomail is n/a"}) {
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  }
}

// A CrashMail log at LOGLEVEL 2: runs, their kinds and times, bundles and
// packets without bytes, the copies sent on and the duplicates of the
// totals; no area, no link, no netmail. Run 1 tosses (its totals) and
// scans, 30 seconds; run 2 only tosses, a minute.
const char kLevelTwoLog[] =
    "- 13-Mar-26 02:00:00 CrashMail II 1.7 started successfully!\n"
    "^ 13-Mar-26 02:00:00 Tossing b36e7400.pkt (9K) from 1:234/7.0 "
    "(13-Mar-26 01:55:00) / 4d\n"
    "= 13-Mar-26 02:00:00    Total ->     Read messages:     17     Written "
    "messages:     15\n"
    "= 13-Mar-26 02:00:00 Imported -> Imported messages:     17      Routed "
    "netmails:      0\n"
    "= 13-Mar-26 02:00:00      Bad ->      Bad messages:      0   Duplicate "
    "messages:      2\n"
    "^ 13-Mar-26 02:00:00 Scanning all areas for messages to export\n"
    "= 13-Mar-26 02:00:00 No messages exported\n"
    "- 13-Mar-26 02:00:30 CrashMail end\n"
    "- 13-Mar-26 12:00:00 CrashMail II 1.7 started successfully!\n"
    "= 13-Mar-26 12:00:00 Unarchiving /in/69b36d48.su0 using ZIP\n"
    "^ 13-Mar-26 12:00:01 Tossing b36d4800.pkt (17K) from 1:234/6.0 "
    "(13-Mar-26 01:50:00) / pw, 4d\n"
    "= 13-Mar-26 12:00:01    Total ->     Read messages:     21     Written "
    "messages:      5\n"
    "= 13-Mar-26 12:00:01 Imported -> Imported messages:      6      Routed "
    "netmails:      1\n"
    "= 13-Mar-26 12:00:01      Bad ->      Bad messages:      5   Duplicate "
    "messages:      9\n"
    "- 13-Mar-26 12:01:00 CrashMail end\n";

const char kAreas[] = "origin ! sysop\npath NET234 1:234/6 1:234/7\n";

// The head of a report file whose first report is the Runtime Statistics:
// the header for `address`, the title and the period row.
std::string runtime_head(const std::string& address,
                         const std::string& period) {
  const std::string title =
      "EchoMail Processing Log of Activity for " + address;
  std::string head = "\n";
  head.append(40 - title.size() / 2, ' ');
  head.append(title);
  head.append(
      "\n\n"
      "                               Runtime Statistics\n"
      "                               ==================\n"
      "\n"
      "                                Period: ");
  head.append(period);
  head.append("\n");
  return head;
}

// The part of a report that every report shares: two line ends, the
// title, its rule, the period (each centred on column 40) and an empty
// line.
std::string heading(const std::string& title, const std::string& period) {
  const size_t at = 40 - title.size() / 2;
  const size_t period_at = 40 - period.size() / 2;
  return "\n\n" + std::string(at, ' ') + title + "\n" + std::string(at, ' ') +
         std::string(title.size(), '=') + "\n" + std::string(period_at, ' ') +
         period + "\n\n";
}

TEST(TodaysLogsTest, ALevelTwoLogTellsNoAreaLinkOrNetmail) {
  ScratchDir dir;
  write_file("cm.log", kLevelTwoLog);
  write_file("areas.bbs", kAreas);
  RunResult r = run_rendo({"cm.log", "-aareas.bbs", "-ox.rpt"});
  EXPECT_EQ(r.status, 0);
  const std::string period = "Period: 2026-03-13 to 2026-03-13";
  const std::string note = "\n Figures from the logs of CrashMail.\n";
  EXPECT_EQ(read_text_output("x.rpt"),
            "\n"
            "                    EchoMail Processing Log of Activity for \n"
            "\n"
            "                               Runtime Statistics\n"
            "                               ==================\n"
            "\n"
            "                                Period: 2026-03-13 to 2026-03-13\n"
            "               Inbound compressed mail: n/a bytes  (1 bundles)\n"
            "                       Inbound packets: n/a bytes  (2 packets)\n"
            "                      Inbound echomail: n/a\n"
            "               Outbound echomail [log]: 20\n"
            "          Inbound:Outbound ratio [log]: n/a\n"
            "                    Duplicate echomail: 11\n"
            "                       Inbound netmail: n/a\n"
            "                      Outbound netmail: n/a\n"
            "                        Number of runs: 2\n"
            "                 Total processing time: 1.5 minutes\n"
            "                        Toss-only time: 1.0 minutes\n"
            "                        Scan-only time: 0 seconds\n"
            "                        Toss-Scan time: 30 seconds\n" +
                note + heading("Inbound Distribution Statistics", period) +
                " The logs of this period tell no figures per link.\n" + note +
                heading("Duplicate Statistics", period) +
                "\n\n The logs of this period tell no duplicates per link.\n" +
                note + heading("EchoMail Traffic", period) +
                " The logs of this period tell no traffic per area.\n" + note +
                heading("Zero Traffic Summary", period) +
                " The logs of this period tell no traffic per area.\n" + note);
}

// A Vorn log of 12 March and the CrashMail log above of the 13th: each
// figure sums the days that tell it, and the reports say so.
TEST(TodaysLogsTest, APeriodOfVornsAndCrashMailsLogsSumsWhatIsKnown) {
  ScratchDir dir;
  write_file("vorn.log",
             "Begin 03-12-2026 02:00:00 Vorn/386 v2.10 TOSS SCAN\n"
             "& Unpacking 0000FFFD.MO4 from 1:234/8; 13110b\n"
             "@ Processing 2C5A140C.PKT S=33537b D=1:234/5 O=1:234/8\n"
             "+ E NET234 ................. 8 (Sent=24) (Dupes=1)\n"
             "# Mail addressed to 1:234/5 ....... 2\n"
             "* Totals (EMail=8) (Sent=24) (Dupes=1)\n"
             "End 03-12-2026 02:01:40 (100 sec elapsed)\n");
  write_file("cm.log", kLevelTwoLog);
  write_file("areas.bbs", kAreas);
  RunResult r = run_rendo({"vorn.log", "-gcm.log", "-aareas.bbs", "-ox.rpt"});
  EXPECT_EQ(r.status, 0);
  const std::string period = "Period: 2026-03-12 to 2026-03-13";
  const std::string note =
      "\n Figures from the logs of Vorn and CrashMail.\n"
      " Where only some days' logs tell a figure, it is the sum of those "
      "days.\n";
  EXPECT_EQ(
      read_text_output("x.rpt"),
      runtime_head("1:234/5", "2026-03-12 to 2026-03-13") +
          "               Inbound compressed mail: 13110 bytes  (2 bundles)\n"
          "                       Inbound packets: 33537 bytes  (3 packets)\n"
          "                      Inbound echomail: 8\n"
          "               Outbound echomail [log]: 44\n"
          "          Inbound:Outbound ratio [log]: 1:5.5\n"
          "              Outbound echomail [calc]: 8\n"
          "         Inbound:Outbound ratio [calc]: 1:1.0\n"
          "                    Duplicate echomail: 12\n"
          "                       Inbound netmail: 2\n"
          "                      Outbound netmail: 0\n"
          "                        Number of runs: 3\n"
          // 100 + 30 + 60 seconds; 100 + 30 tossed and scanned.
          "                 Total processing time: 3.2 minutes\n"
          "                        Toss-only time: 1.0 minutes\n"
          "                        Scan-only time: 0 seconds\n"
          "                        Toss-Scan time: 2.2 minutes\n" +
          note + heading("Inbound Distribution Statistics", period) +
          " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  "
          "TRAFFIC\n"
          " ================ ============ ======== ======== ======== "
          "========\n"
          " 1:234/8                 33537        8        1        2  "
          "100.00%\n"
          "\n"
          " TOTALS:                 33537        8        1        2  "
          "100.00%\n" +
          note + heading("Duplicate Statistics", period) +
          "\n\n 1:234/8     NET234           1  \n\n"
          " TOTAL:                       1\n" +
          note + heading("EchoMail Traffic", period) +
          " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY "
          "TRAFFIC\n"
          " ======================== ======= ======= ======= ======= ======= "
          "=======\n"
          // MIN/DAY of the one day that counts NET234: CrashMail's does not.
          " NET234                         8       4       1       8       8 "
          "100.00% ! \n"
          "\n"
          " ALL AREAS                      8       4       1                 "
          "100.00%\n"
          "\n"
          "  ! = duplicate (in 1 area)\n" +
          note + "\n\n" +
          "                 All 1 EchoMail areas indicate 1 or more "
          "messages\n" +
          note);
}

TEST(TodaysLogsTest, SwitchesOfTheFormatMoreLogsAndTheSystemsAddress) {
  ScratchDir dir;
  write_file("cm.log", kLevelTwoLog);
  write_file("vorn.log", "Begin 03-12-2026 02:00:00\n");
  struct Case {
    std::vector<std::string> args;
    std::string console;  // after the banner
    int status;
  };
  const Case cases[] = {
      // Another word for -e is an error of the command line: the run goes
      // on, and ends with status 1.
      {{"cm.log", "-exyz", "-rx"},
       "-e takes vorn, crashmail, hpt or binkd: xyz\n"
       "reading log file cm.log (1064 bytes, CrashMail)\n"
       "  processing 2026-03-13\n",
       1},
      // Read as Vorn's, CrashMail's lines tell no day; read as
      // CrashMail's, Vorn's none either.
      {{"cm.log", "-eVorn", "-rx"},
       "reading log file cm.log (1064 bytes)\nNo log data found!\n",
       0},
      {{"vorn.log", "-e", "crashmail", "-rx"},
       "reading log file vorn.log (26 bytes, CrashMail)\nNo log data "
       "found!\n",
       0},
      // -g adds logs, read in the order given.
      {{"vorn.log", "-gcm.log", "-gvorn.log", "-rx"},
       "reading log file vorn.log (26 bytes)\n"
       "  processing 03-12-2026\n"
       "reading log file cm.log (1064 bytes, CrashMail)\n"
       "  processing 2026-03-13\n"
       "reading log file vorn.log (26 bytes)\n",
       0},
      // A log -g adds may not be there yet: the run goes on without it.
      {{"vorn.log", "-gnothere.log", "-rx"},
       "no log file matching (nothere.log): none read\n"
       "reading log file vorn.log (26 bytes)\n"
       "  processing 03-12-2026\n",
       0},
      {{"-i", "-gcm.log", "-rx"}, "", 1},
      {{"cm.log", "-pfoo", "-rx"},
       "-p takes an address written zone:net/node: foo\n"
       "reading log file cm.log (1064 bytes, CrashMail)\n"
       "  processing 2026-03-13\n",
       1},
  };
  for (const Case& c : cases) {
    RunResult r = run_rendo(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
    if (c.console.empty()) continue;
    EXPECT_EQ(r.console, banner() + c.console) << c.args[0] << " " << c.args[1];
  }
  // -p titles the reports, whatever the logs tell.
  RunResult r = run_rendo({"cm.log", "-p2:250/100", "-rr", "-ox.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(read_text_output("x.rpt").find(
                "EchoMail Processing Log of Activity for 2:250/100\n"),
            std::string::npos);
}

// CrashExport's AREAS.BBS begins with comments and its origin line, hpt's
// fidoconfig lists its areas among its settings; where the logs tell no
// address of the system (CrashMail's do not), the areas file may.
TEST(TodaysLogsTest, AreasFilesOfCrashExportAndHptAndTheAddressTheyName) {
  ScratchDir dir;
  write_file("cm.log", kLevelTwoLog);
  copy_example("areas.bbs");
  RunResult r = run_rendo({"cm.log", "-aareas.bbs", "-rr", "-ox.rpt"});
  EXPECT_NE(r.console.find("collecting additional areas from areas.bbs ... 9 "
                           "areas\n"),
            std::string::npos);
  write_file("hpt.cfg",
             "# hpt's settings\n"
             "Address 1:234/5@fidonet\n"
             "Sysop Jo Sysop\n"
             "NetmailArea NETMAIL /var/spool/ftn/msg/netmail -b Squish\n"
             "EchoArea NET234 /var/spool/ftn/msg/net234 -b Squish "
             "-d \"Net 234 1:234/99\" 1:234/6 1:234/7 1:234/12\n"
             "EchoArea SYSOP /var/spool/ftn/msg/sysop -a 1:234/5 1:234/6\n"
             "echoarea c_echo /var/spool/ftn/msg/c_echo -b Jam\n");
  r = run_rendo({"cm.log", "-ahpt.cfg", "-q", "-q", "-rr", "-ox.rpt"});
  // Its links are the addresses after the path, but -a's: NET234 3, SYSOP
  // 1, C_ECHO none.
  EXPECT_NE(r.console.find("collecting additional areas from hpt.cfg ... 3 "
                           "areas\n"
                           "NET234 in:0 dist:2\n"
                           "SYSOP in:0 dist:0\n"
                           "C_ECHO in:0 dist:0\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(read_text_output("x.rpt").find(
                "EchoMail Processing Log of Activity for 1:234/5@fidonet\n"),
            std::string::npos);
  // A Vorn AREAS.BBS names the system in its first line, which a period
  // of other logs uses.
  write_file("vorn.bbs",
             "Harbour Lights BBS ! 1:234/5 ! Jo Sysop\n"
             "C:\\MSG\\NET234 NET234 1:234/6\n");
  r = run_rendo({"cm.log", "-avorn.bbs", "-rr", "-ox.rpt"});
  EXPECT_NE(read_text_output("x.rpt").find(
                "EchoMail Processing Log of Activity for 1:234/5\n"),
            std::string::npos);
  // A period of Vorn's logs alone is titled as it always was: for the
  // address its packets went to, or none.
  write_file("vorn.log", "Begin 03-12-2026 02:00:00\n");
  r = run_rendo({"vorn.log", "-avorn.bbs", "-rr", "-ox.rpt"});
  EXPECT_NE(read_text_output("x.rpt").find(
                "EchoMail Processing Log of Activity for \n"),
            std::string::npos);
}

// The hand-written hpt logs of tests/data/hpt, one after the other in one
// log, give the figures their README names: Friday a toss (17 messages,
// 2 netmails, 3 dupes, 15 sent on, 1 bundle, 2 packets, 2 seconds from
// Start to End), a scan and a pack (2 netmails out); the run begun on
// Saturday at 23:59:58 (a bundle, a packet) that ends on Sunday after its
// clock went back (C_ECHO 3, 1 netmail, 5 dupes, 3 sent on, 5 seconds);
// Sunday's toss of bad packets (3 packets, a bundle without unpacker,
// COOKING 2, 2 sent on, 1 second).
TEST(TodaysLogsTest, TheHptFixturesGiveTheFiguresOfTheirReadme) {
  ScratchDir dir;
  std::string log;
  for (const char* name : {"toss", "scan", "pack", "midnight", "bad"}) {
    log +=
        read_file(source_path(std::string("tests/data/hpt/") + name + ".log"));
  }
  write_file("hpt.log", log);
  RunResult r = run_rendo({"hpt.log", "-rrtz", "-ox.rpt", "-anone"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.console.find("reading log file hpt.log (" + std::to_string(log.size()) +
                     " bytes, hpt)\n"
                     "  processing 2026-03-13\n"
                     "  processing 2026-03-14\n"
                     "  processing 2026-03-15\n"),
      std::string::npos)
      << r.console;
  const std::string period = "Period: 2026-03-13 to 2026-03-15";
  const std::string note = "\n Figures from the logs of hpt.\n";
  EXPECT_EQ(
      read_text_output("x.rpt"),
      runtime_head("", "2026-03-13 to 2026-03-15") +
          "               Inbound compressed mail: n/a bytes  (3 bundles)\n"
          "                       Inbound packets: n/a bytes  (6 packets)\n"
          "                      Inbound echomail: 22\n"
          "               Outbound echomail [log]: 20\n"
          "          Inbound:Outbound ratio [log]: 1:0.9\n"
          "                    Duplicate echomail: 8\n"
          "                       Inbound netmail: 3\n"
          "                      Outbound netmail: 2\n"
          "                        Number of runs: 5\n"
          "                 Total processing time: 8 seconds\n"
          "                        Toss-only time: 8 seconds\n"
          "                        Scan-only time: 0 seconds\n"
          "                        Toss-Scan time: 0 seconds\n" +
          note + heading("EchoMail Traffic", period) +
          // No dupes per area: hpt counts a run's.
          " AREA NAME                  TOTAL AVERAGE MAX/DAY MIN/DAY "
          "TRAFFIC\n"
          " ======================== ======= ======= ======= ======= "
          "=======\n"
          " C_ECHO                         5       1       3       0  "
          "22.73%   \n"
          " COOKING                        6       2       4       0  "
          "27.27%   \n"
          " NET234                         8       2       8       0  "
          "36.36%   \n"
          " SYSOP                          3       1       3       0  "
          "13.64%   \n"
          "\n"
          " ALL AREAS                     22       7                 "
          "100.00%\n" +
          note + "\n\n" +
          "                 All 4 EchoMail areas indicate 1 or more "
          "messages\n" +
          note);
  // The run across midnight alone: its bundle and packet on Saturday, the
  // run with its 5 seconds on Sunday.
  write_file("midnight.log",
             read_file(source_path("tests/data/hpt/midnight.log")));
  r = run_rendo({"midnight.log", "-rr", "-ox.rpt", "-lx.dat", "-anone"});
  EXPECT_EQ(r.status, 0);
  const std::string history = read_text_output("x.dat");
  EXPECT_NE(history.find("\n1,2026-03-14,86398,86399,0,0,0,0,1,0,1,0,0,0,0,0,"
                         "0,0\n"),
            std::string::npos)
      << history;
  EXPECT_NE(history.find("\n1,2026-03-15,3,3,3,3,5,0,0,0,0,5,1,1,0,5,0,0\n"),
            std::string::npos)
      << history;
}

// binkd writes no year: that of the log's last change, and one less for a
// month after that month.
TEST(TodaysLogsTest, BinkdsYearIsThatOfItsLogsLastChange) {
  ScratchDir dir;
  ScopedEnv tz("TZ", "UTC");
  write_file("binkd.log",
             "\n"
             "+ 30 Dec 23:58:00 [7] rcvd: 69b36d48.su0 (933, 933.00 CPS, "
             "1:234/6@fidonet)\n"
             "+ 02 Jan 00:10:00 [8] rcvd: b36e7400.pkt (8912, 8912.00 CPS, "
             "1:234/7@fidonet)\n");
  set_file_time("binkd.log", 1799020800);  // 2027-01-04 00:00:00 UTC
  RunResult r = run_rendo({"binkd.log", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find("  processing 2026-12-30\n"
                           "  processing 2027-01-02\n"),
            std::string::npos)
      << r.console;
}

// The first `lines` lines of `text`.
std::string first_lines(const std::string& text, int lines) {
  size_t end = 0;
  for (int i = 0; i < lines && end != std::string::npos; ++i) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return text.substr(0, end);
}

// A nightly job without -k over logs that grow for ever and are rotated:
// each night counts only what is new, a rotated crashmail.log.1 is known
// by its bytes, and the history then holds each line once, as one run over
// the whole logs would count them.
TEST(TodaysLogsTest, NightlyRunsWithoutKCountEachLineOnceAcrossARotation) {
  ScratchDir dir;
  ScopedEnv tz("TZ", "UTC");
  const std::string crashmail =
      read_file(source_path("examples/crashmail/crashmail.log"));
  const std::string binkd =
      read_file(source_path("examples/crashmail/binkd.log"));
  copy_example("areas.bbs");
  // Friday's runs up to 20:00; Saturday's of 02:00; the rest.
  const std::string night1 = first_lines(crashmail, 137);
  const std::string night2 = first_lines(crashmail, 172).substr(night1.size());
  const std::string night3 = crashmail.substr(night1.size() + night2.size());
  const std::string binkd1 = first_lines(binkd, 90);
  const std::vector<std::string> job = {"crashmail.log*", "-gbinkd.log",
                                        "-lhist.dat", "-rx"};

  write_file("crashmail.log", night1);
  write_file("binkd.log", binkd1);
  set_file_time("binkd.log", 1773432000);  // 2026-03-13 20:00 UTC
  RunResult r = run_rendo(job);
  EXPECT_EQ(r.status, 0) << r.console;

  // CrashMail appends Saturday's runs; logrotate renames the log and a new
  // one begins; binkd appends its sessions.
  write_file("crashmail.log", night1 + night2);
  std::filesystem::rename("crashmail.log", "crashmail.log.1");
  write_file("crashmail.log", night3);
  write_file("binkd.log", binkd);
  set_file_time("binkd.log", kBinkdLastLine);
  r = run_rendo(job);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("reading log file crashmail.log.1 (" +
                           std::to_string(night1.size() + night2.size()) +
                           " bytes, CrashMail) from byte " +
                           std::to_string(night1.size()) + " on\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find("reading log file binkd.log (" +
                           std::to_string(binkd.size()) +
                           " bytes, binkd) from byte " +
                           std::to_string(binkd1.size()) + " on\n"),
            std::string::npos)
      << r.console;

  // A night with nothing new counts nothing again.
  r = run_rendo(job);
  EXPECT_EQ(r.status, 0) << r.console;
  for (const char* name : {"crashmail.log", "crashmail.log.1", "binkd.log"}) {
    EXPECT_NE(r.console.find(std::string("log file ") + name +
                             " was counted before: passed over\n"),
              std::string::npos)
        << r.console;
  }

  r = run_rendo({"-ihist.dat", "-aareas.bbs", "-onightly.rpt", "-p1:234/5"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(read_text_output("nightly.rpt"), kExampleReport);
}

// hpt's log, read line by line, is read on from where a night counted it
// to as well: two nights give the history what one run over it gives.
TEST(TodaysLogsTest, AnHptLogCountedOnTwoNightsCountsEachRunOnce) {
  ScratchDir dir;
  std::string first, all;
  for (const char* name : {"toss", "scan", "pack", "midnight", "bad"}) {
    const std::string part =
        read_file(source_path(std::string("tests/data/hpt/") + name + ".log"));
    if (all.empty() || std::string(name) == "scan") first += part;
    all += part;
  }
  write_file("hpt.log", first);
  RunResult r = run_rendo({"hpt.log", "-lnightly.dat", "-rx"});
  EXPECT_EQ(r.status, 0) << r.console;
  write_file("hpt.log", all);
  r = run_rendo({"hpt.log", "-lnightly.dat", "-rx"});
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string read_on =
      format("(%llu bytes, hpt) from byte %llu on\n",
             static_cast<unsigned long long>(all.size()),
             static_cast<unsigned long long>(first.size()));
  EXPECT_NE(r.console.find(read_on), std::string::npos) << r.console;
  write_file("once.log", all);
  r = run_rendo({"once.log", "-rr", "-oonce.rpt", "-anone"});
  EXPECT_EQ(r.status, 0);
  r = run_rendo({"-inightly.dat", "-rr", "-onightly.rpt", "-anone"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_text_output("nightly.rpt"), read_text_output("once.rpt"));
}

}  // namespace
}  // namespace rendo
