// Whole runs: log, areas and history files on disk, the program's command
// line, and everything the run leaves behind (console, report file, message
// parts, history, deleted logs), checked byte for byte. Every expected line
// is worked out from the input by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/main_sequence.h"
#include "platform/console.h"
#include "testing/log_reading.h"
#include "testing/report_fixture.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::banner;
using testing::directory_names;
using testing::file_exists;
using testing::full_device;
using testing::make_dir;
using testing::message_file;
using testing::message_path;
using testing::native_separators;
using testing::on_console;
using testing::read_file;
using testing::read_text_output;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

// Two days of a small system, 2:250/10, fed by two links. 14 January: a
// toss-and-scan run (a bundle, a packet from each link, netmail in) and a
// scan-only run exporting a local message (netmail out, no packet origin);
// 15 January: a toss-only run. The log gives its days month first.
const char kLog[] =
    "B 01-14-1994 10:15:00 Vorn begin\n"
    "& Unpacking 0000FA01.MO0; 20480b\n"
    "@ Processing 0123ABCD.PKT S=4096b D=2:250/10 O=2:250/1\n"
    "+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)\n"
    "+ E NET_DEV ............. 5 (Sent=10) (Dupes=1)\n"
    "+ E VERY.LONG.AREA.NAME.FOR.TESTS ....... 3 (Sent=6) (Dupes=2)\n"
    "# Netmail ....... 3\n"
    "@ Processing 0123ABCE.PKT S=1024b D=2:250/10 O=2:250/3\n"
    "+ E FIDO.GENERAL ........ 4 (Sent=8) (Dupes=1)\n"
    "+ E NET_DEV ............. 1 (Sent=2)\n"
    "* Totals (EMail=25) (Sent=50) (Dupes=5)\n"
    "E 01-14-1994 10:20:00 (300 sec)\n"
    "B 01-14-1994 18:00:00 Vorn begin\n"
    "+ E LOCAL.SYSOP ......... 0 (Sent=2)\n"
    "% PACK: Sent ....... 2\n"
    "* Totals (EMail=0) (Sent=2)\n"
    "E 01-14-1994 18:01:30 (90 sec)\n"
    "B 01-15-1994 09:00:00 Vorn begin\n"
    "@ Processing 0123ABCF.PKT S=2048b D=2:250/10 O=2:250/1\n"
    "+ E FIDO.GENERAL ........ 6 (Sent=0) (Dupes=3)\n"
    "+ E VERY.LONG.AREA.NAME.FOR.TESTS ....... 2 (Sent=0)\n"
    "# Netmail ....... 1\n"
    "* Totals (EMail=8) (Sent=0) (Dupes=3)\n"
    "E 01-15-1994 09:02:00 (120 sec)\n";

// Links give dist 2, 1, 0, 1 and 1; DEAD.AREA never had traffic. The tag
// net_dev meets the log's NET_DEV.
const char kAreas[] =
    "Rendo Test BBS ! Sysop\n"
    "; echomail areas\n"
    "C:\\MSG\\GENERAL FIDO.GENERAL 2:250/1 2:250/3 2:250/10.1\n"
    "C:\\MSG\\NETDEV  net_dev      2:250/1 2:250/3\n"
    "C:\\MSG\\LONG    VERY.LONG.AREA.NAME.FOR.TESTS 2:250/1\n"
    "C:\\MSG\\SYSOP   LOCAL.SYSOP  2:250/1 2:250/3\n"
    "C:\\MSG\\DEAD    DEAD.AREA    2:250/1 2:250/3\n";

// A block of kLog as written on 18 March 1991: the days year first, the
// addresses in the order the log met them (the destination of the first
// packet first), each area's inbound per day. As a version-1 block it
// names no log: a history such as an older rendo wrote.
const char kHistoryBlock[] =
    "\n"
    "0,1,1991-03-18,Rendo v1.0\n"
    "1,1994-01-14,36900,64890,25,52,5,20480,1,5120,2,390,2,3,2,0,90,300\n"
    "1,1994-01-15,32400,32520,8,0,3,0,0,2048,1,120,1,1,0,120,0,0\n"
    "2,2:250/10,0,0,0,0,0,0,0,7168,0,0\n"
    "2,2:250/1,28,40,7,0,0,6144,2,0,4,0,FIDO.GENERAL,4,NET_DEV,1,"
    "VERY.LONG.AREA.NAME.FOR.TESTS,2\n"
    "2,2:250/3,5,10,1,0,0,1024,1,0,0,0,FIDO.GENERAL,1\n"
    "2,local/unk,0,2,0,0,0,0,0,0,0,0\n"
    "3,FIDO.GENERAL,22,32,5,16,6\n"
    "3,NET_DEV,6,12,1,6,0\n"
    "3,VERY.LONG.AREA.NAME.FOR.TESTS,5,6,2,3,2\n"
    "3,LOCAL.SYSOP,0,2,0,0,0\n";

// What -l appends for kLog on 18 March 1991: the same records in a
// version-2 block, the log records `logs` (one a line) and the end record.
std::string written_block(const std::string& logs) {
  std::string block = kHistoryBlock;
  block.replace(block.find("\n0,1,"), 5, "\n0,2,");
  return block + logs + "9\n";
}

// The log record of the whole of `content` (less than 4 KiB, so that it is
// its head and its tail), counted to `day`, named `name`.
std::string record_of(const std::string& content, const std::string& day,
                      const std::string& name) {
  return testing::log_record_for(content, content.size(), day, name) + "\n";
}

// The switches of the reference run: the filler shows where cells are
// filled and labels are not; -t comes last, as it takes the rest.
const std::vector<std::string> kLook = {"-f.", "-tWeekly", "report"};

// The report file of kLog and kAreas under kLook, line by line.
//
// Totals: 33 in (22 + 6 + 5 + 0 by area), 52 sent, 8 dupes; calculated
// out 22 x 2 + 6 x 1 = 50. Runs: 300 s toss and scan, 90 s scan only,
// 120 s toss only. Inbound shares of 7168 packet bytes: 6144 and 1024.
// Traffic: FIDO.GENERAL 16 and 6 on the two days, NET_DEV 6 and 0, the long
// name 3 and 2; LOCAL.SYSOP only sent, so it carries '#'.
// clang-format off
const std::vector<std::string> kReport = {
    "",
    "                EchoMail Processing Log of Activity for 2:250/10",
    "                                  Weekly report",
    "",
    "                               Runtime Statistics",
    "                               ==================",
    "",
    "                                Period: 1994-01-14 to 1994-01-15",
    "               Inbound compressed mail: 20480 bytes  (1 bundles)",
    "                       Inbound packets: 7168 bytes  (3 packets)",
    "                      Inbound echomail: 33",
    "               Outbound echomail [log]: 52",
    "          Inbound:Outbound ratio [log]: 1:1.6",
    "              Outbound echomail [calc]: 50",
    "         Inbound:Outbound ratio [calc]: 1:1.5",
    "                    Duplicate echomail: 8",
    "                       Inbound netmail: 4",
    "                      Outbound netmail: 2",
    "                        Number of runs: 3",
    "                 Total processing time: 8.5 minutes",
    "                        Toss-only time: 2.0 minutes",
    "                        Scan-only time: 1.5 minutes",
    "                        Toss-Scan time: 5.0 minutes",
    "",
    "",
    "                         Inbound Distribution Statistics",
    "                         ===============================",
    "                        Period: 1994-01-14 to 1994-01-15",
    "",
    " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC",
    " ================ ============ ======== ======== ======== ========",
    " 2:250/1 ........         6144       28        7        4   85.71%",
    " 2:250/3 ........         1024        5        1        0   14.29%",
    " local/unk ......            0        0        0        0    0.00%",
    "",
    " TOTALS:                  7168       33        8        4  100.00%",
    "",
    "",
    "                              Duplicate Statistics",
    "                              ====================",
    "                        Period: 1994-01-14 to 1994-01-15",
    "",
    "",
    "",
    " 2:250/1     FIDO.GENERAL     4  NET_DEV .....    1  ",
    "             VERY.LONG.AREA.NAME.FOR.TESTS     2  ",
    "",
    " 2:250/3     FIDO.GENERAL     1  ",
    "",
    " TOTAL:                       8",
    "",
    "",
    "                                EchoMail Traffic",
    "                                ================",
    "                        Period: 1994-01-14 to 1994-01-15",
    "",
    " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY TRAFFIC",
    " ======================== ======= ======= ======= ======= ======= =======",
    " FIDO.GENERAL ...........      22      11       5      16       6  66.67% ! ",
    " LOCAL.SYSOP ............       0       0       0       0       0   0.00%  #",
    " NET_DEV ................       6       3       1       6       0  18.18% ! ",
    " VERY.LONG.AREA.NAME.FOR.TESTS       5       2       2       3       2  15.15% ! ",
    "",
    " ALL AREAS                     33      16       8                 100.00%",
    "",
    "  ! = duplicate (in 3 areas)",
    "  # = no inbound traffic but local or duplicate traffic exists (in 1 area)",
    "",
    "",
    "                              Zero Traffic Summary",
    "                              ====================",
    "                        Period: 1994-01-14 to 1994-01-15",
    "",
    " 1 of 5 areas had no traffic during the report period.",
    "",
    " DEAD.AREA       ",
};
// clang-format on

// The message parts of the reference run as lines of kReport. The empty
// lines between reports fall where no part is open, so the parts hold the
// rest: the header block and the Runtime and Inbound reports, then one part
// for each further report.
constexpr size_t kRuntimeFirst = 1;  // the header block opens the file
constexpr size_t kInboundLast = 35;
constexpr size_t kDupesFirst = 38;
constexpr size_t kDupesLast = 49;
constexpr size_t kTrafficFirst = 52;
constexpr size_t kTrafficLast = 66;
constexpr size_t kZeroFirst = 69;

// Lines [first, last] of `text`, each followed by `end`.
std::string joined(const std::vector<std::string>& text, size_t first,
                   size_t last, std::string_view end = "\n") {
  std::string out;
  for (size_t i = first; i <= last && i < text.size(); ++i) {
    out += text[i];
    out += end;
  }
  return out;
}

std::string whole(const std::vector<std::string>& text) {
  return joined(text, 0, text.size() - 1);
}

std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string reading(const std::string& shown, const std::string& content) {
  return "reading log file " + shown + " (" + std::to_string(content.size()) +
         " bytes)\n";
}

// Console lines of reading kLog as vorn.log.
std::string log_lines() {
  return reading("vorn.log", kLog) +
         "  processing 01-14-1994\n"
         "  processing 01-15-1994\n";
}
// The default history file, RENDO.DAT, as messages name it: -l creates it
// so, and -i finds it so.
std::string history_name() { return on_console("RENDO.DAT"); }
// Console lines of reading kHistoryBlock as RENDO.DAT.
std::string history_lines() {
  return "collecting data from history file (" + history_name() +
         ")\n"
         "  processing 1994-01-14\n"
         "  processing 1994-01-15\n";
}
std::string writing_history() {
  return "writing to history file (" + history_name() + ")\n";
}
// The console lines of message parts written into -mmsgs: number and
// title of each.
std::string parts_in_msgs(
    const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string lines;
  int part = 0;
  for (const auto& [number, title] : parts) {
    lines += format("writing message part %d to ", ++part) +
             message_path(as_kept("msgs"), number) + " [" + title + "]\n";
  }
  return lines;
}
const char kAreasLine[] =
    "collecting additional areas from areas.bbs ... 5 areas\n";

constexpr const char* k18Mar1991_143752 = "669307072";

class EndToEndTest : public ::testing::Test {
 protected:
  void write_inputs() {
    write_file("vorn.log", kLog);
    write_file("areas.bbs", kAreas);
  }

  // Declared first: put back after the directory has gone.
  ScopedEnv tz_{"TZ", "UTC"};
  ScopedEnv epoch_{"SOURCE_DATE_EPOCH", k18Mar1991_143752};
  ScratchDir dir_;
};

TEST_F(EndToEndTest, TwoDayLogGivesTheCompleteReport) {
  write_inputs();
  RunResult r = run_rendo(with({"vorn.log"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           "generating report to file RENDO.RPT\n");
  // Compared line by line first, so that a difference names its line.
  const std::vector<std::string> got =
      testing::split_lines(read_text_output("RENDO.RPT"), "\n");
  for (size_t i = 0; i < std::max(got.size(), kReport.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "(none)",
              i < kReport.size() ? kReport[i] : "(none)")
        << "line " << i;
  }
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_TRUE(file_exists("vorn.log"));
}

// The 190-byte header of message part `part` of the reference run, written
// at 14:37:52 on 18 March 1991: the units of minute and second show the
// part's last digit; date stamp (1991 - 1980) x 512 + 3 x 32 + 18.
std::string expected_header(int part, const std::string& title) {
  std::string h(190, '\0');
  auto text = [&](size_t at, const std::string& s) {
    h.replace(at, s.size(), s);
  };
  auto u16 = [&](size_t at, unsigned value) {
    h[at] = static_cast<char>(value & 0xFF);
    h[at + 1] = static_cast<char>(value >> 8);
  };
  const std::string digit = std::to_string(part % 10);
  text(0, "Rendo v1.0");
  text(36, "All");
  text(72, "(part " + std::to_string(part) + ") " + title + " for 2:250/10");
  text(144, "18 Mar 91  14:3" + digit + ":5" + digit);
  u16(166, 10);   // destination node
  u16(168, 10);   // origin node
  u16(172, 250);  // origin net
  u16(174, 250);  // destination net
  const unsigned time =
      14 * 2048 + (30 + part % 10) * 32 + (50 + part % 10) / 2;
  u16(176, 5746);
  u16(178, time);
  u16(180, 5746);
  u16(182, time);
  u16(186, 0x0100);
  return h;
}

TEST_F(EndToEndTest, MessagesAndReportFileAtOnce) {
  write_inputs();
  ASSERT_TRUE(make_dir("msgs"));
  RunResult r = run_rendo(with({"vorn.log", "-mmsgs", "-oboth.rpt"}, kLook));
  EXPECT_EQ(r.status, 0);
  // The file opens at the Runtime report's first line end, the first part
  // at its first text.
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           "generating report to file " + as_kept("both.rpt") +
                           "\n" +
                           parts_in_msgs({{"2", "Runtime Statistics"},
                                          {"3", "Duplicate Statistics"},
                                          {"4", "EchoMail Traffic"},
                                          {"5", "Zero Traffic Summary"}}));
  EXPECT_EQ(read_text_output("both.rpt"), whole(kReport));
  ASSERT_EQ(directory_names("msgs"),
            (std::vector<std::string>{message_file("2"), message_file("3"),
                                      message_file("4"), message_file("5")}));

  // The Runtime and Inbound reports share the first part, which alone has
  // the header block; the empty lines between reports fall where no part
  // is open; the Zero Traffic report closes the Traffic report's part.
  const struct {
    const char* file;
    const char* title;
    size_t first, last;
  } parts[] = {
      {"msgs/2.msg", "Runtime Statistics", kRuntimeFirst, kInboundLast},
      {"msgs/3.msg", "Duplicate Statistics", kDupesFirst, kDupesLast},
      {"msgs/4.msg", "EchoMail Traffic", kTrafficFirst, kTrafficLast},
      {"msgs/5.msg", "Zero Traffic Summary", kZeroFirst, kReport.size() - 1},
  };
  int part = 0;
  for (const auto& p : parts) {
    SCOPED_TRACE(p.file);
    ++part;
    const std::string message = read_file(p.file);
    ASSERT_GT(message.size(), 190u);
    EXPECT_EQ(message.substr(0, 190), expected_header(part, p.title));
    EXPECT_EQ(message.substr(190),
              joined(kReport, p.first, p.last, "\r") + std::string(1, '\0'));
  }
}

bool has_line(const std::string& text, const std::string& line) {
  const std::vector<std::string> all = testing::split_lines(text, "\n");
  return std::find(all.begin(), all.end(), line) != all.end();
}

TEST_F(EndToEndTest, HistoryCarriesTheReportAcrossRuns) {
  write_inputs();
  RunResult a = run_rendo(with({"vorn.log", "-l", "-oa.rpt"}, kLook));
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.console, banner() + log_lines() + writing_history() + kAreasLine +
                           "generating report to file " + as_kept("a.rpt") +
                           "\n");
  EXPECT_EQ(read_text_output("a.rpt"), whole(kReport));
  EXPECT_EQ(read_text_output("RENDO.DAT"),
            written_block(record_of(kLog, "1994-01-15", "vorn.log")));

  // The history alone gives the same report: the log is there, unread.
  RunResult b = run_rendo(with({"-i", "-ob.rpt"}, kLook));
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.console, banner() + history_lines() + kAreasLine +
                           "generating report to file " + as_kept("b.rpt") +
                           "\n");
  EXPECT_EQ(read_text_output("b.rpt"), read_text_output("a.rpt"));

  // Read again beside the history that counted it, the log is passed over.
  RunResult c = run_rendo(with({"vorn.log", "-i", "-oc.rpt"}, kLook));
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.console,
            banner() + history_lines() +
                "log file vorn.log was counted before: passed over\n" +
                kAreasLine + "generating report to file " + as_kept("c.rpt") +
                "\n");
  EXPECT_EQ(read_text_output("c.rpt"), read_text_output("a.rpt"));

  // A history that does not name its logs (a version-1 block) and the log
  // together count everything twice. The log's month-first days are days
  // of their own until they are rewritten, so there are four days:
  // averages halve, each day's minimum and maximum stay.
  write_file("RENDO.DAT", kHistoryBlock);
  RunResult d = run_rendo({"vorn.log", "-i", "-f.", "-od.rpt"});
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.console, banner() + history_lines() + log_lines() + kAreasLine +
                           "generating report to file " + as_kept("d.rpt") +
                           "\n");
  const std::string report = read_text_output("d.rpt");
  // clang-format off
  for (const std::string line : {
      "                        Period: 1994-01-14 to 1994-01-15",
      "                      Inbound echomail: 66",
      "               Outbound echomail [log]: 104",
      "              Outbound echomail [calc]: 100",
      "                        Number of runs: 6",
      "                 Total processing time: 17.0 minutes",
      " 2:250/1 ........        12288       56       14        8   85.71%",
      " TOTALS:                 14336       66       16        8  100.00%",
      " 2:250/1     FIDO.GENERAL     8  NET_DEV .....    2  ",
      "             VERY.LONG.AREA.NAME.FOR.TESTS     4  ",
      " TOTAL:                      16",
      " FIDO.GENERAL ...........      44      11      10      16       6  66.67% ! ",
      " NET_DEV ................      12       3       2       6       0  18.18% ! ",
      " ALL AREAS                     66      16      16                 100.00%",
      " 1 of 5 areas had no traffic during the report period."}) {
    // clang-format on
    EXPECT_TRUE(has_line(report, line)) << line;
  }
}

TEST_F(EndToEndTest, OutputThatCannotBeWrittenKeepsTheLogs) {
  if (full_device().empty() || !testing::kHasFileSizeLimit) {
    GTEST_SKIP() << "needs a full device and a file size limit (POSIX)";
  }
  write_inputs();
  RunResult r = run_rendo({"vorn.log", "-o/dev/full", "-k"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           "generating report to file /dev/full\n"
                           "error writing /dev/full\n");
  EXPECT_TRUE(file_exists("vorn.log"));

  // A limit on the size of the files this process writes makes every
  // message write fail, as a full disk would. Every part fails on its own;
  // the run goes on to the last one, and then takes them all back.
  ASSERT_TRUE(make_dir("msgs"));
  {
    testing::FileSizeLimit limit(100);
    r = run_rendo({"vorn.log", "-mmsgs", "-k"});
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console,
            banner() + log_lines() + kAreasLine +
                "writing message part 1 to msgs/2.msg [Runtime Statistics]\n"
                "error writing msgs/2.msg\n"
                "writing message part 2 to msgs/3.msg [Duplicate Statistics]\n"
                "error writing msgs/3.msg\n"
                "writing message part 3 to msgs/4.msg [EchoMail Traffic]\n"
                "error writing msgs/4.msg\n"
                "writing message part 4 to msgs/5.msg [Zero Traffic Summary]\n"
                "error writing msgs/5.msg\n"
                "removing this run's messages from msgs/\n");
  EXPECT_EQ(directory_names("msgs"), std::vector<std::string>{});
  EXPECT_TRUE(file_exists("vorn.log"));
}

TEST_F(EndToEndTest, HistoryThatCannotBeWrittenKeepsTheLogs) {
  write_inputs();
  // Held by another writer.
  write_file("RENDO.DAT", "");
  RunResult r;
  {
    testing::OtherWriter other("RENDO.DAT");
    ASSERT_TRUE(other.holds());
    r = run_rendo(with({"vorn.log", "-l", "-k"}, kLook));
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + log_lines() + "Can't open history file (" +
                           history_name() + ") for write\n" + kAreasLine +
                           "generating report to file RENDO.RPT\n");
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_EQ(read_text_output("RENDO.DAT"), "");
  EXPECT_TRUE(file_exists("vorn.log"));

  // In a directory that does not exist.
  std::remove("RENDO.RPT");
  r = run_rendo(with({"vorn.log", "-lnodir/x.dat", "-k"}, kLook));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + log_lines() +
                           "Can't open history file (nodir/x.dat) for write\n" +
                           kAreasLine +
                           "generating report to file RENDO.RPT\n");
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_TRUE(file_exists("vorn.log"));

  // Opened, but the block cannot be written.
  if (full_device().empty()) GTEST_SKIP() << "no full device on Windows";
  std::remove("RENDO.RPT");
  r = run_rendo(with({"vorn.log", "-l/dev/full", "-k"}, kLook));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + log_lines() +
                           "writing to history file (/dev/full)\n"
                           "error writing /dev/full\n" +
                           kAreasLine +
                           "generating report to file RENDO.RPT\n");
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_TRUE(file_exists("vorn.log"));
}

// A fatal failure ends the run at once; what reached the report file stays
// there, and no log is deleted.
TEST_F(EndToEndTest, MessageThatCannotBeCreatedEndsTheRun) {
  write_inputs();
  RunResult r = run_rendo({"vorn.log", "-mnodir", "-oboth.rpt", "-k"});
  EXPECT_EQ(r.status, 1);
  // The Runtime report's first line end opened the file; its first text
  // wanted the first part. The report begun is not left behind.
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           "generating report to file " + as_kept("both.rpt") +
                           "\n" + "Could not create message in " +
                           native_separators(as_kept("nodir/")));
  EXPECT_EQ(directory_names("."),
            (std::vector<std::string>{"areas.bbs", "vorn.log"}));
  EXPECT_TRUE(file_exists("vorn.log"));
}

// New parts are spelled in lower case on disk on POSIX, where *.MSG tossers
// look for them (on Windows as "%d.MSG"); the numbering reads names of any
// case, and the console names each part as it was created.
TEST_F(EndToEndTest, MessagePartsAreCreatedInLowerCase) {
  write_inputs();
  ASSERT_TRUE(make_dir("msgs"));
  write_file("msgs/1.MSG", "old");
  write_file("msgs/17.MSG", "old");
  RunResult r = run_rendo({"vorn.log", "-mmsgs", "-rtz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           parts_in_msgs({{"18", "EchoMail Traffic"},
                                          {"19", "Zero Traffic Summary"}}));
  EXPECT_EQ(directory_names("msgs"),
            (std::vector<std::string>{"1.MSG", "17.MSG", message_file("18"),
                                      message_file("19")}));
  EXPECT_EQ(read_file("msgs/17.MSG"), "old");
  EXPECT_EQ(read_file("msgs/19.msg").substr(72, 72).c_str(),
            std::string("(part 2) Zero Traffic Summary for 2:250/10"));

  // The next night goes on after the lower-case names.
  r = run_rendo({"vorn.log", "-mMSGS", "-rz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + log_lines() + kAreasLine + "writing message part 1 to " +
                message_path("MSGS", "20") + " [Zero Traffic Summary]\n");
  EXPECT_TRUE(file_exists("msgs/20.msg"));
}

// A name taken in another case is never replaced, nor joined by a second
// file that differs from it only in case.
TEST_F(EndToEndTest, MessageNameTakenInAnotherCaseEndsTheRun) {
  const struct {
    const char* why;
    std::vector<std::string> files, dirs;
  } cases[] = {
      // The search passes over a directory, so 18 is the next number.
      {"directory", {"17.MSG"}, {"18.MSG"}},
      // 32768.MSG reads as -32768 in 16 bits: 32767 is the highest.
      {"wrapped number", {"32767.MSG", "32768.MSG"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDir dir;
    write_inputs();
    ASSERT_TRUE(make_dir("MSGS"));
    std::vector<std::string> before;
    for (const std::string& name : c.files) {
      write_file("MSGS/" + name, "keep");
      before.push_back(name);
    }
    for (const std::string& name : c.dirs) {
      ASSERT_TRUE(make_dir("MSGS/" + name));
      before.push_back(name);
    }
    std::sort(before.begin(), before.end());
    RunResult r = run_rendo({"vorn.log", "-mmsgs", "-rt", "-k"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, banner() + log_lines() +
                             "Could not create message in " +
                             native_separators(as_kept("msgs/")));
    EXPECT_EQ(directory_names("MSGS"), before);
    for (const std::string& name : c.files) {
      EXPECT_EQ(read_file("MSGS/" + name), "keep") << name;
    }
    EXPECT_TRUE(file_exists("vorn.log"));
  }
}
// A log named by its absolute path: a word, not a switch, kept as given
// and found whatever the case of its directories.
TEST_F(EndToEndTest, AbsoluteLogPathIsReadAndDeleted) {
  write_inputs();
  const std::string path = dir_.path() + "/vorn.log";
  const std::string shown = on_console(path);
  RunResult r = run_rendo(with({path, "-k"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + reading(shown, kLog) +
                           "  processing 01-14-1994\n"
                           "  processing 01-15-1994\n" +
                           kAreasLine +
                           "generating report to file RENDO.RPT\n" +
                           "deleting log file " + shown + "\n");
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_FALSE(file_exists("vorn.log"));
}

// The logs of kLog split at the day, read by one pattern; the console names
// them as they are on disk.
const char kDay1[] = "Day1.LOG";
const char kDay2[] = "Day2.log";
std::string log_part(int day) {
  const std::string log = kLog;
  const size_t split = log.find("B 01-15-1994");
  return day == 1 ? log.substr(0, split) : log.substr(split);
}

TEST_F(EndToEndTest, StoredHistoryLetsTheLogsGo) {
  write_file(kDay1, log_part(1));
  write_file(kDay2, log_part(2));
  write_file("areas.bbs", kAreas);
  write_file("notes.txt", "");
  // The report file matches the log pattern once it exists; only the logs
  // read are deleted, after the reports.
  RunResult r = run_rendo(with({"*.log", "-l", "-k", "-oextra.log"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + reading(on_console(kDay1), log_part(1)) +
                           "  processing 01-14-1994\n" +
                           reading(on_console(kDay2), log_part(2)) +
                           "  processing 01-15-1994\n" + writing_history() +
                           kAreasLine + "generating report to file " +
                           as_kept("extra.log") +
                           "\n"
                           "deleting log file " +
                           on_console(kDay1) +
                           "\n"
                           "deleting log file " +
                           on_console(kDay2) + "\n");
  EXPECT_FALSE(file_exists(kDay1));
  EXPECT_FALSE(file_exists(kDay2));
  EXPECT_EQ(read_text_output("extra.log"), whole(kReport));
  EXPECT_EQ(
      read_text_output("RENDO.DAT"),
      written_block(record_of(log_part(1), "1994-01-14", on_console(kDay1)) +
                    record_of(log_part(2), "1994-01-15", on_console(kDay2))));
  std::vector<std::string> left = {as_kept("extra.log"), "RENDO.DAT",
                                   "areas.bbs", "notes.txt"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(directory_names("."), left);
}

// On POSIX a name keeps its case: every name given is shown as given and
// a file Rendo creates is named so; a file found by a pattern is shown by
// the pattern's directory and its name on disk. Existing directories and
// files are found in any case. (Windows keeps names upper-cased, as its
// DOS ancestor did; the other cases hold it to that.)
TEST_F(EndToEndTest, NamesKeepTheirCaseOnDiskAndOnTheConsole) {
  if (testing::kOnWindows) GTEST_SKIP() << "names keep their case on POSIX";
  ASSERT_TRUE(make_dir("logs"));
  write_file("logs/VORN1.LOG", log_part(1));
  write_file("logs/Vorn2.Log", log_part(2));
  ASSERT_TRUE(make_dir("fido"));
  write_file("fido/areas.bbs", kAreas);
  ASSERT_TRUE(make_dir("history"));
  ASSERT_TRUE(make_dir("REPORTS"));
  ASSERT_TRUE(make_dir("msg"));
  ASSERT_TRUE(make_dir("msg/stats"));
  RunResult r = run_rendo({"logs/vorn?.log", "-aFido/Areas.Bbs",
                           "-lHistory/Rendo-1994.Dat", "-oReports/Day.Rpt",
                           "-mMsg/Stats", "-rtz", "-k"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + reading("logs/VORN1.LOG", log_part(1)) +
                "  processing 01-14-1994\n" +
                reading("logs/Vorn2.Log", log_part(2)) +
                "  processing 01-15-1994\n"
                "writing to history file (History/Rendo-1994.Dat)\n"
                "collecting additional areas from Fido/areas.bbs ... 5 areas\n"
                "generating report to file Reports/Day.Rpt\n"
                "writing message part 1 to Msg/Stats/2.msg [EchoMail Traffic]\n"
                "writing message part 2 to Msg/Stats/3.msg [Zero Traffic "
                "Summary]\n"
                "deleting log file logs/VORN1.LOG\n"
                "deleting log file logs/Vorn2.Log\n");
  EXPECT_EQ(directory_names("history"),
            std::vector<std::string>{"Rendo-1994.Dat"});
  EXPECT_EQ(directory_names("REPORTS"), std::vector<std::string>{"Day.Rpt"});
  EXPECT_EQ(directory_names("msg/stats"),
            (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_TRUE(directory_names("logs").empty());
  EXPECT_EQ(
      read_text_output("history/Rendo-1994.Dat"),
      written_block(record_of(log_part(1), "1994-01-14", "logs/VORN1.LOG") +
                    record_of(log_part(2), "1994-01-15", "logs/Vorn2.Log")));
}

TEST_F(EndToEndTest, HistoryAloneDeletesNoLog) {
  write_inputs();
  write_file("RENDO.DAT", kHistoryBlock);
  RunResult r = run_rendo(with({"-i", "-k"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + history_lines() + kAreasLine +
                           "generating report to file RENDO.RPT\n");
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
  EXPECT_TRUE(file_exists("vorn.log"));
}

// The date of day `n` counted from 1 January 1994 (n = 0), in February
// from n = 31 on.
std::string day_text(int n) {
  return n < 31 ? format("1994-01-%02d", n + 1)
                : format("1994-02-%02d", n - 30);
}

// An echomail line tossing `count` messages into `area`.
std::string toss(const char* area, int count) {
  return format("+ E %s ...... %d (Sent=0)\n", area, count);
}

// One run of a minute on `date` with these echomail lines.
std::string run_on(const std::string& date, const std::string& lines) {
  return "B " + date + " 10:00:00 Vorn begin\n" + lines + "E " + date +
         " 10:01:00 (60 sec)\n";
}

std::string processing(const std::vector<std::string>& dates) {
  std::string lines;
  for (const std::string& d : dates) lines += "  processing " + d + "\n";
  return lines;
}

TEST_F(EndToEndTest, MoreThanFortyDaysUseTheFirstFortyForMinAndMax) {
  // AREA.A has n + 1 messages on the first 40 days and 1000 on each of the
  // five after them, where AREA.B has its only traffic: neither shows in
  // MIN/DAY or MAX/DAY, while the averages divide by all 45 days.
  std::string log;
  std::vector<std::string> dates;
  for (int n = 0; n < 45; ++n) {
    dates.push_back(day_text(n));
    log +=
        run_on(dates.back(), n < 40 ? toss("AREA.A", n + 1)
                                    : toss("AREA.A", 1000) + toss("AREA.B", 7));
  }
  write_file("vorn.log", log);
  RunResult r = run_rendo({"vorn.log", "-rt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + reading("vorn.log", log) + processing(dates) +
                "generating report to file RENDO.RPT\n"
                "only the first 40 dates used for min/max inbound reporting\n");
  // The two line ends before the heading reach the file ahead of the
  // header block; no packet names a system address.
  // clang-format off
  const std::vector<std::string> expected = {
    "",
    "",
    "                    EchoMail Processing Log of Activity for ",
    "",
    "                                EchoMail Traffic",
    "                                ================",
    "                        Period: 1994-01-01 to 1994-02-14",
    "",
    " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY TRAFFIC",
    " ======================== ======= ======= ======= ======= ======= =======",
    " AREA.A                      5820     129       0      40       1  99.40%   ",
    " AREA.B                        35       0       0       0       0   0.60%   ",
    "",
    " ALL AREAS                   5855     130       0                 100.00%",
  };
  // clang-format on
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(expected));
}

TEST_F(EndToEndTest, DaysReadOutOfOrderKeepTheirCounts) {
  // a.log, read first, holds the last day, with the busiest traffic; b.log
  // the 44 days before it, ten messages each. After the sort the last day
  // is the 45th and has no slot, and 9 February, the 41st day read, had
  // none either: it shows as a silent day among the first 40.
  const std::string late = run_on("1994-02-20", toss("AREA.X", 999));
  std::string early;
  std::vector<std::string> dates = {"1994-02-20"};
  for (int n = 0; n < 44; ++n) {
    dates.push_back(day_text(n));
    early += run_on(dates.back(), toss("AREA.X", 10));
  }
  write_file("a.log", late);
  write_file("b.log", early);
  RunResult r = run_rendo({"*.log", "-rt", "-l"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + reading("a.log", late) + processing({dates[0]}) +
                reading("b.log", early) +
                processing({dates.begin() + 1, dates.end()}) +
                writing_history() +
                "generating report to file RENDO.RPT\n"
                "only the first 40 dates used for min/max inbound reporting\n");
  const std::string report = read_text_output("RENDO.RPT");
  EXPECT_TRUE(has_line(
      report, "                        Period: 1994-01-01 to 1994-02-20"));
  EXPECT_TRUE(has_line(report,
                       " AREA.X                      1439      31       0      "
                       "10       0 100.00%   "))
      << report;

  // The history gives the days in date order, each with its own count.
  std::string per_day;
  for (int n = 0; n < 40; ++n) per_day += n < 39 ? ",10" : ",0";
  const std::string history = read_text_output("RENDO.DAT");
  EXPECT_TRUE(has_line(history, "3,AREA.X,1439,0,0" + per_day)) << history;
  EXPECT_TRUE(has_line(
      history, "1,1994-01-01,36000,36060,10,0,0,0,0,0,0,60,1,0,0,0,0,0"));
  EXPECT_NE(history.find("1,1994-02-13,36000,36060,10,"), std::string::npos);
  EXPECT_TRUE(history.find("1,1994-02-13,") < history.find("1,1994-02-20,"));
}

// Origins with zones past 4095 (9999, also with a point) are shown in the
// system's zone; 65535 reads as -1 and 4095 is in range, so both stay.
const char kZoneLog[] =
    "B 1994-02-01 08:00:00 Vorn begin\n"
    "@ Processing 00000001.PKT S=3000b D=2:250/10 O=9999:250/7\n"
    "+ E FIDO.GENERAL ........ 10 (Sent=10) (Dupes=2)\n"
    "# Netmail ....... 1\n"
    "@ Processing 00000002.PKT S=2000b D=2:250/10 O=9999:250/8.1\n"
    "+ E FIDO.GENERAL ........ 5 (Sent=5) (Dupes=1)\n"
    "@ Processing 00000003.PKT S=1000b D=2:250/10 O=65535:250/9\n"
    "+ E NET_DEV ............. 2 (Sent=2)\n"
    "@ Processing 00000004.PKT S=500b D=2:250/10 O=4095:250/11\n"
    "+ E NET_DEV ............. 1 (Sent=1) (Dupes=1)\n"
    "E 1994-02-01 08:05:00 (300 sec)\n";

TEST_F(EndToEndTest, RepairedZonesInTheReportsNotInTheHistory) {
  write_file("zone.log", kZoneLog);
  RunResult r = run_rendo({"zone.log", "-rnd", "-l"});
  EXPECT_EQ(r.status, 0);
  // Neither report needs the areas file.
  EXPECT_EQ(r.console, banner() + reading("zone.log", kZoneLog) +
                           "  processing 1994-02-01\n" + writing_history() +
                           "generating report to file RENDO.RPT\n");
  // Shares of 6500 packet bytes; in the duplicate report the addresses are
  // in text order, so 2:250/10 (no duplicates) would come first.
  // clang-format off
  const std::vector<std::string> expected = {
    "",
    "",
    "                EchoMail Processing Log of Activity for 2:250/10",
    "",
    "                         Inbound Distribution Statistics",
    "                         ===============================",
    "                        Period: 1994-02-01 to 1994-02-01",
    "",
    " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC",
    " ================ ============ ======== ======== ======== ========",
    " 2:250/7                  3000       10        2        1   46.15%",
    " 2:250/8                  2000        5        1        0   30.77%",
    " 65535:250/9              1000        2        0        0   15.38%",
    " 4095:250/11               500        1        1        0    7.69%",
    "",
    " TOTALS:                  6500       18        4        1  100.00%",
    "",
    "",
    "                              Duplicate Statistics",
    "                              ====================",
    "                        Period: 1994-02-01 to 1994-02-01",
    "",
    "",
    "",
    " 2:250/7     FIDO.GENERAL     2  ",
    "",
    " 2:250/8     FIDO.GENERAL     1  ",
    "",
    " 4095:250/11 NET_DEV          1  ",
    "",
    " TOTAL:                       4",
  };
  // clang-format on
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(expected));
  // The history was written before the reports: it keeps the log's text.
  const std::string history = read_text_output("RENDO.DAT");
  EXPECT_TRUE(
      has_line(history, "2,9999:250/7,10,10,2,0,0,3000,1,0,1,0,FIDO.GENERAL,2"))
      << history;
  EXPECT_TRUE(
      has_line(history, "2,9999:250/8.1,5,5,1,0,0,2000,1,0,0,0,FIDO.GENERAL,1"))
      << history;
}

TEST_F(EndToEndTest, DuplicateReportAlone) {
  write_inputs();
  RunResult r = run_rendo(with({"vorn.log", "-rd"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + log_lines() + "generating report to file RENDO.RPT\n");
  std::vector<std::string> expected = {"", ""};
  expected.insert(expected.end(), kReport.begin() + 1, kReport.begin() + 4);
  expected.insert(expected.end(), kReport.begin() + kDupesFirst,
                  kReport.begin() + kDupesLast + 1);
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(expected));
}

TEST_F(EndToEndTest, NoAreasFileUsesTheAreasOfTheLog) {
  write_inputs();
  ASSERT_TRUE(make_dir("msgs"));
  RunResult r = run_rendo(
      with({"vorn.log", "-aNone*.BBS", "-mmsgs", "-orendo.rpt"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + log_lines() + "no filename matching (" +
                           on_console("None*.BBS") +
                           ")\n"
                           "  using only 4 areas identified in vorn.log\n"
                           "generating report to file " +
                           as_kept("rendo.rpt") + "\n" +
                           parts_in_msgs({{"2", "Runtime Statistics"},
                                          {"3", "Duplicate Statistics"},
                                          {"4", "EchoMail Traffic"}}) +
                           "(Zero Traffic Summary) results are questionable "
                           "without areas.bbs\n");
  // Without links no calculated rows; without DEAD.AREA every area had
  // traffic, and the summary is one line under the Traffic report, in its
  // message part too.
  const std::string all_areas =
      "                 All 4 EchoMail areas indicate 1 or more messages";
  std::vector<std::string> expected(kReport.begin(),
                                    kReport.begin() + kTrafficLast + 1);
  expected.erase(expected.begin() + 13, expected.begin() + 15);
  ASSERT_EQ(expected[12], "          Inbound:Outbound ratio [log]: 1:1.6");
  expected.insert(expected.end(), {"", "", all_areas});
  EXPECT_EQ(read_text_output("rendo.rpt"), whole(expected));
  ASSERT_EQ(directory_names("msgs"),
            (std::vector<std::string>{message_file("2"), message_file("3"),
                                      message_file("4")}));
  EXPECT_EQ(read_file("msgs/4.msg").substr(190),
            joined(kReport, kTrafficFirst, kTrafficLast, "\r") + "\r\r" +
                all_areas + "\r" + std::string(1, '\0'));
}

TEST_F(EndToEndTest, ZeroThresholdMovesAreasFromTrafficToZeroTraffic) {
  write_inputs();
  // -z5: the long name's 5 messages and LOCAL.SYSOP's 2 sent are at or
  // below it; shares are of the 28 messages left.
  RunResult r = run_rendo(with({"vorn.log", "-z5"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + log_lines() + kAreasLine +
                           "generating report to file RENDO.RPT\n");
  // The whole report, with `traffic` as the Traffic report from its first
  // row on and `zero` as the Zero Traffic lines under their heading.
  auto report_with = [](const std::vector<std::string>& traffic,
                        const std::vector<std::string>& zero) {
    std::vector<std::string> expected(kReport.begin(),
                                      kReport.begin() + kTrafficFirst + 6);
    expected.insert(expected.end(), traffic.begin(), traffic.end());
    expected.insert(expected.end(), kReport.begin() + kZeroFirst,
                    kReport.begin() + kZeroFirst + 4);
    expected.insert(expected.end(), zero.begin(), zero.end());
    return whole(expected);
  };
  // clang-format off
  EXPECT_EQ(read_text_output("RENDO.RPT"), report_with({
    " FIDO.GENERAL ...........      22      11       5      16       6  78.57% ! ",
    " NET_DEV ................       6       3       1       6       0  21.43% ! ",
    "",
    " ALL AREAS                     28      14       6                 100.00%",
    "",
    "  ! = duplicate (in 2 areas)",
    "",
    ""}, {
    " 3 of 5 areas had traffic of 5 or less messages during the report period.",
    "",
    " DEAD.AREA        LOCAL.SYSOP      VERY.LONG.AREA.NAME.FOR.TESTS"}));
  // clang-format on

  // -z40000 is -25536: as an unsigned threshold every area is below it.
  r = run_rendo(with({"vorn.log", "-z40000"}, kLook));
  EXPECT_EQ(r.status, 0);
  // clang-format off
  EXPECT_EQ(read_text_output("RENDO.RPT"), report_with({
    "",
    " ALL AREAS                      0       0       0                 100.00%",
    "",
    ""}, {
    " 5 of 5 areas had traffic of 4294941760 or less messages during the report period.",
    "",
    " DEAD.AREA        FIDO.GENERAL     LOCAL.SYSOP      NET_DEV         ",
    " VERY.LONG.AREA.NAME.FOR.TESTS"}));
  // clang-format on
}

TEST_F(EndToEndTest, LogWithoutABeginLineCountsIntoTheLastHistoryDay) {
  write_file("RENDO.DAT", kHistoryBlock);
  const char kTail[] = "+ E NET_DEV ............. 4 (Sent=0)\n";
  write_file("tail.log", kTail);
  RunResult r = run_rendo(with({"tail.log", "-i", "-rt"}, kLook));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + history_lines() + reading("tail.log", kTail) +
                           "generating report to file RENDO.RPT\n");
  // NET_DEV now has 6 and 4 on the two days; no areas file, no DEAD.AREA.
  std::vector<std::string> expected = {"", ""};
  expected.insert(expected.end(), kReport.begin() + 1, kReport.begin() + 4);
  expected.insert(expected.end(), kReport.begin() + kTrafficFirst,
                  kReport.begin() + kTrafficFirst + 6);
  // clang-format off
  expected.insert(expected.end(), {
    " FIDO.GENERAL ...........      22      11       5      16       6  59.46% ! ",
    " LOCAL.SYSOP ............       0       0       0       0       0   0.00%  #",
    " NET_DEV ................      10       5       1       6       4  27.03% ! ",
    " VERY.LONG.AREA.NAME.FOR.TESTS       5       2       2       3       2  13.51% ! ",
    "",
    " ALL AREAS                     37      18       8                 100.00%",
    "",
    "  ! = duplicate (in 3 areas)",
    "  # = no inbound traffic but local or duplicate traffic exists (in 1 area)",
  });
  // clang-format on
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(expected));
}

TEST_F(EndToEndTest, DebugLinesComeBeforeTheReport) {
  write_inputs();
  RunResult r = run_rendo(with({"vorn.log", "-q", "-q"}, kLook));
  EXPECT_EQ(r.status, 0);
  // Areas in the order they entered the table; dist from the areas file.
  const std::string after_read_time =
      std::string(kAreasLine) +
      "FIDO.GENERAL in:22 dist:2\n"
      "NET_DEV in:6 dist:1\n"
      "VERY.LONG.AREA.NAME.FOR.TESTS in:5 dist:0\n"
      "LOCAL.SYSOP in:0 dist:1\n"
      "DEAD.AREA in:0 dist:1\n"
      "generating report to file RENDO.RPT\n";
  const std::string before = banner() + log_lines() + "Log read time: ";
  ASSERT_GT(r.console.size(), before.size() + after_read_time.size());
  EXPECT_EQ(r.console.substr(0, before.size()), before);
  EXPECT_EQ(r.console.substr(r.console.size() - after_read_time.size()),
            after_read_time);
  EXPECT_EQ(read_text_output("RENDO.RPT"), whole(kReport));
}

// The row of address 2:251/n of BigLogBreaksIntoTwoMessageParts.
std::string big_row(int n) {
  const std::string address = "2:251/" + std::to_string(n);
  return " " + address + std::string(16 - address.size(), ' ') +
         "          100        1        0        0    0.67%";
}

TEST_F(EndToEndTest, BigInboundTableBreaksIntoTwoMessageParts) {
  // 150 links, one 100-byte packet and one message each.
  std::string log = "B 1994-03-01 10:00:00 Vorn begin\n";
  for (int n = 1; n <= 150; ++n) {
    log += format("@ Processing %08X.PKT S=100b D=2:250/10 O=2:251/%d\n", n, n);
    log += "+ E FIDO.GENERAL ...... 1 (Sent=0)\n";
  }
  log += "E 1994-03-01 10:05:00 (300 sec)\n";
  write_file("big.log", log);
  ASSERT_TRUE(make_dir("msgs"));
  RunResult r = run_rendo({"big.log", "-rn", "-nN", "-mmsgs", "-oboth.rpt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + reading("big.log", log) +
                "  processing 1994-03-01\n"
                "generating report to file " +
                as_kept("both.rpt") + "\n" +
                parts_in_msgs(
                    {{"2", "Inbound Distribution Statistics"},
                     {"3", "Inbound Distribution Statistics (continued)"}}));

  // -nN: 2:251/2 before 2:251/10, numbers not text.
  // clang-format off
  const std::vector<std::string> heads = {
    "                        Period: 1994-03-01 to 1994-03-01",
    "",
    " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC",
    " ================ ============ ======== ======== ======== ========",
  };
  std::vector<std::string> file = {
    "",
    "",
    "                EchoMail Processing Log of Activity for 2:250/10",
    "",
    "                         Inbound Distribution Statistics",
    "                         ===============================",
  };
  // clang-format on
  file.insert(file.end(), heads.begin(), heads.end());
  std::vector<std::string> part1(file.begin() + 2, file.end());
  for (int n = 1; n <= 150; ++n) file.push_back(big_row(n));
  file.push_back("");
  file.push_back(
      " TOTALS:                 15000      150        0        0  100.00%");
  EXPECT_EQ(read_text_output("both.rpt"), whole(file));

  for (int n = 1; n <= 101; ++n) part1.push_back(big_row(n));
  part1.push_back("");
  part1.push_back(std::string(27, ' ') + "(continued in next message)");
  std::vector<std::string> part2 = {
      std::string(19, ' ') + "Inbound Distribution Statistics (continued)",
      std::string(19, ' ') + std::string(43, '=')};
  part2.insert(part2.end(), heads.begin(), heads.end());
  for (int n = 102; n <= 150; ++n) part2.push_back(big_row(n));
  part2.insert(part2.end(), file.end() - 2, file.end());

  ASSERT_EQ(directory_names("msgs"),
            (std::vector<std::string>{message_file("2"), message_file("3")}));
  const std::string first = read_file("msgs/2.msg");
  const std::string second = read_file("msgs/3.msg");
  EXPECT_EQ(
      first.substr(72, 72).c_str(),
      std::string("(part 1) Inbound Distribution Statistics for 2:250/10"));
  EXPECT_EQ(second.substr(72, 72).c_str(),
            std::string("(part 2) Inbound Distribution Statistics (continued) "
                        "for 2:250/10"));
  EXPECT_EQ(first.substr(190),
            joined(part1, 0, part1.size() - 1, "\r") + std::string(1, '\0'));
  EXPECT_EQ(second.substr(190),
            joined(part2, 0, part2.size() - 1, "\r") + std::string(1, '\0'));
}

}  // namespace
}  // namespace rendo
