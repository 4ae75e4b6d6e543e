// The order each report lists its rows in, over every combination of the
// report selection (-r) and the sort letters (-n, -s, -d): whole runs on one
// small log, their report files compared whole.
//
// Two reports take the order an earlier one shows: the Duplicate Statistics
// sort (stably) from the Inbound Distribution's order when that report is
// selected, from the order the addresses came in otherwise; the Zero Traffic
// Summary lists its areas in the EchoMail Traffic order when that report is
// selected, in the order they came in otherwise. The log is made so that
// each of these shows: two addresses that become the same text once their
// zones are repaired (their tie in the duplicate report keeps the order they
// came in with), and zero-traffic areas whose order differs under each -s
// letter (-z3 makes areas of up to 3 messages zero traffic).
//
// Each report's text is worked out by hand below, and a run's file is the
// selected ones joined as the report driver joins them. Every one of the
// 360 combinations was also run through the program as it was before the
// reports sorted views of their own (when they still sorted the tables in
// place), and gave exactly these files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::read_text_output;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

// Addresses as they come in: 2:250/10 (the destination, never a row),
// 9999:250/7 and 8888:250/7 (both 2:250/7 once repaired; call them A and
// B), 2:250/9 (C), 1:1/1 (E), local/unk (L, only sent mail).
//   A: 1000 bytes,  8 in,  5 sent, 1 dupe (NET_DEV)
//   B: 3000 bytes,  2 in,  9 sent, 1 dupe (FIDO.GENERAL)
//   C: 2000 bytes, 10 in,  1 sent, 4 dupes (FIDO.GENERAL 2, ALPHA 2)
//   E:  500 bytes,  5 in, 20 sent, 3 dupes (BETA)
// Areas as they come in, with their inbound and duplicates over two days:
// NET_DEV 9 (5, 4) and 1, ZETA 3 and 0, FIDO.GENERAL 10 (10, 0) and 3,
// ALPHA 2 and 2, BETA 1 and 3, LOCAL.SYSOP none, then DEAD.B and DEAD.A
// from the areas file. Only NET_DEV and FIDO.GENERAL have traffic above 3.
const char kLog[] =
    "B 01-14-1994 10:00:00 Vorn begin\n"
    "@ Processing 00000001.PKT S=1000b D=2:250/10 O=9999:250/7\n"
    "+ E NET_DEV ............. 5 (Sent=5) (Dupes=1)\n"
    "+ E ZETA ................ 3 (Sent=0)\n"
    "@ Processing 00000002.PKT S=3000b D=2:250/10 O=8888:250/7\n"
    "+ E FIDO.GENERAL ........ 2 (Sent=9) (Dupes=1)\n"
    "@ Processing 00000003.PKT S=2000b D=2:250/10 O=2:250/9\n"
    "+ E FIDO.GENERAL ........ 8 (Sent=1) (Dupes=2)\n"
    "+ E ALPHA ............... 2 (Sent=0) (Dupes=2)\n"
    "E 01-14-1994 10:05:00 (300 sec)\n"
    "B 01-15-1994 10:00:00 Vorn begin\n"
    "@ Processing 00000004.PKT S=500b D=2:250/10 O=1:1/1\n"
    "+ E NET_DEV ............. 4 (Sent=20)\n"
    "+ E BETA ................ 1 (Sent=0) (Dupes=3)\n"
    "E 01-15-1994 10:05:00 (300 sec)\n"
    "B 01-15-1994 18:00:00 Vorn begin\n"
    "+ E LOCAL.SYSOP ......... 0 (Sent=2)\n"
    "E 01-15-1994 18:01:00 (60 sec)\n";

// NET_DEV goes on to one system (two links), ZETA to none.
const char kAreas[] =
    "Test BBS ! Sysop\n"
    "C:\\MSG\\Z ZETA 2:250/7\n"
    "C:\\MSG\\DB DEAD.B 2:250/7\n"
    "C:\\MSG\\NET NET_DEV 2:250/7 2:250/9\n"
    "C:\\MSG\\DA DEAD.A 2:250/9\n";

using Lines = std::vector<std::string>;

const char kPeriod[] =
    "                        Period: 1994-01-14 to 1994-01-15";

// 25 in, 37 sent (1:1.48), 9 dupes; calculated out 9 x 1; 660 seconds in
// three runs, none of them with a totals line.
const Lines kRuntime = {
    "                               Runtime Statistics",
    "                               ==================",
    "",
    "                                Period: 1994-01-14 to 1994-01-15",
    "               Inbound compressed mail: 0 bytes  (0 bundles)",
    "                       Inbound packets: 6500 bytes  (4 packets)",
    "                      Inbound echomail: 25",
    "               Outbound echomail [log]: 37",
    "          Inbound:Outbound ratio [log]: 1:1.5",
    "              Outbound echomail [calc]: 9",
    "         Inbound:Outbound ratio [calc]: 1:0.4",
    "                    Duplicate echomail: 9",
    "                       Inbound netmail: 0",
    "                      Outbound netmail: 0",
    "                        Number of runs: 3",
    "                 Total processing time: 11.0 minutes",
    "                        Toss-only time: 0 seconds",
    "                        Scan-only time: 0 seconds",
    "                        Toss-Scan time: 0 seconds",
};

// The rows of each address; the share is of the 6500 packet bytes, of the
// 9 duplicates under -nD, of the 25 inbound under -nI.
const char kRowA[] =
    " 2:250/7                  1000        8        1        0";
const char kRowB[] =
    " 2:250/7                  3000        2        1        0";
const char kRowC[] =
    " 2:250/9                  2000       10        4        0";
const char kRowE[] =
    " 1:1/1                     500        5        3        0";
const char kRowL[] =
    " local/unk                   0        0        0        0";

Lines inbound(const Lines& rows) {
  Lines text = {
      "                         Inbound Distribution Statistics",
      "                         ===============================",
      kPeriod,
      "",
      " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC",
      " ================ ============ ======== ======== ======== ========",
  };
  text.insert(text.end(), rows.begin(), rows.end());
  text.insert(text.end(),
              {"",
               " TOTALS:                  6500       25        9        0  "
               "100.00%"});
  return text;
}

std::string row(const char* cells, const char* share) {
  return std::string(cells) + share;
}

// -nN: numbers against numbers (A and B are equal and keep their packet
// order), text against local/unk; the exchange passes from the packet order
// B C A E (2:250/10) L end at E B A C (2:250/10) L.
const std::map<char, Lines> kInbound = {
    {'P', inbound({row(kRowB, "   46.15%"), row(kRowC, "   30.77%"),
                   row(kRowA, "   15.38%"), row(kRowE, "    7.69%"),
                   row(kRowL, "    0.00%")})},
    {'D', inbound({row(kRowC, "   44.44%"), row(kRowE, "   33.33%"),
                   row(kRowB, "   11.11%"), row(kRowA, "   11.11%"),
                   row(kRowL, "    0.00%")})},
    {'I', inbound({row(kRowC, "   40.00%"), row(kRowA, "   32.00%"),
                   row(kRowE, "   20.00%"), row(kRowB, "    8.00%"),
                   row(kRowL, "    0.00%")})},
    {'O', inbound({row(kRowE, "    7.69%"), row(kRowB, "   46.15%"),
                   row(kRowA, "   15.38%"), row(kRowL, "    0.00%"),
                   row(kRowC, "   30.77%")})},
    {'N', inbound({row(kRowE, "    7.69%"), row(kRowB, "   46.15%"),
                   row(kRowA, "   15.38%"), row(kRowC, "   30.77%"),
                   row(kRowL, "    0.00%")})},
    {'0', inbound({row(kRowA, "   15.38%"), row(kRowB, "   46.15%"),
                   row(kRowC, "   30.77%"), row(kRowE, "    7.69%"),
                   row(kRowL, "    0.00%")})},
};

// The blocks of the duplicate report, each after an empty line.
const char kDupesA[] = " 2:250/7     NET_DEV          1  ";
const char kDupesB[] = " 2:250/7     FIDO.GENERAL     1  ";
const char kDupesC[] = " 2:250/9     FIDO.GENERAL     2  ALPHA            2  ";
const char kDupesE[] = " 1:1/1       BETA             3  ";

Lines dupes(const Lines& blocks) {
  Lines text = {
      "                              Duplicate Statistics",
      "                              ====================",
      kPeriod,
      "",
      "",
  };
  for (const std::string& block : blocks) text.insert(text.end(), {"", block});
  text.insert(text.end(), {"", " TOTAL:                       9"});
  return text;
}

// By text (E, A and B, C) or by count (C, E, A and B); A and B tie either
// way and keep the order the report starts from.
Lines dupes(char letter, bool a_before_b) {
  const Lines tie =
      a_before_b ? Lines{kDupesA, kDupesB} : Lines{kDupesB, kDupesA};
  if (letter == 'C') return dupes({kDupesC, kDupesE, tie[0], tie[1]});
  return dupes({kDupesE, tie[0], tie[1], kDupesC});
}

// Whether A still comes before B in the order the Inbound Distribution
// shows under each -n letter.
bool inbound_keeps_a_before_b(char letter) {
  return letter == 'I' || letter == '0';
}

Lines traffic(const Lines& rows) {
  Lines text = {
      "                                EchoMail Traffic",
      "                                ================",
      kPeriod,
      "",
      " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY "
      "TRAFFIC",
      " ======================== ======= ======= ======= ======= ======= "
      "=======",
  };
  text.insert(text.end(), rows.begin(), rows.end());
  text.insert(text.end(),
              {"",
               " ALL AREAS                     19       9       4              "
               "   100.00%",
               "", "  ! = duplicate (in 2 areas)"});
  return text;
}

// Shares of the 19 inbound, or of the 4 duplicates under -sD; the averages
// over two days are 5 and 4, so every letter but 0 puts FIDO.GENERAL first.
const char kFido[] =
    " FIDO.GENERAL                  10       5       3      10       0 ";
const char kNetDev[] =
    " NET_DEV                        9       4       1       5       4 ";

Lines traffic(char letter) {
  if (letter == '0') {
    return traffic({row(kNetDev, " 47.37% ! "), row(kFido, " 52.63% ! ")});
  }
  if (letter == 'D') {
    return traffic({row(kFido, " 75.00% ! "), row(kNetDev, " 25.00% ! ")});
  }
  return traffic({row(kFido, " 52.63% ! "), row(kNetDev, " 47.37% ! ")});
}

Lines zero(const std::string& first_line, const std::string& second_line) {
  return {
      "                              Zero Traffic Summary",
      "                              ====================",
      kPeriod,
      "",
      " 6 of 8 areas had traffic of 3 or less messages during the report "
      "period.",
      "",
      first_line,
      second_line,
  };
}

// The zero-traffic areas in the order the EchoMail Traffic report sorts the
// areas to: by name; by inbound (ZETA 3, ALPHA 2, BETA 1); by average
// (ALPHA and ZETA 1, the rest 0); by duplicates (BETA 3, ALPHA 2); or as
// they came in, which is also the order without that report.
const std::map<char, Lines> kZero = {
    {'N', zero(" ALPHA            BETA             DEAD.A           DEAD.B   "
               "       ",
               " LOCAL.SYSOP      ZETA            ")},
    {'I', zero(" ZETA             ALPHA            BETA             DEAD.A   "
               "       ",
               " DEAD.B           LOCAL.SYSOP     ")},
    {'A', zero(" ALPHA            ZETA             BETA             DEAD.A   "
               "       ",
               " DEAD.B           LOCAL.SYSOP     ")},
    {'D', zero(" BETA             ALPHA            DEAD.A           DEAD.B   "
               "       ",
               " LOCAL.SYSOP      ZETA            ")},
    {'0', zero(" ZETA             ALPHA            BETA             LOCAL.SYSOP"
               "     ",
               " DEAD.B           DEAD.A          ")},
};

// The file of one run: the reports in their fixed order, each after one
// (Runtime Statistics) or two empty lines; the header block comes with the
// first text, after those lines.
std::string report_file(const Lines& header, const std::vector<Lines>& reports,
                        const std::vector<int>& gaps) {
  std::string file;
  for (size_t i = 0; i < reports.size(); ++i) {
    for (int g = 0; g < gaps[i]; ++g) file += "\n";
    if (i == 0) {
      for (const std::string& line : header) file += line + "\n";
    }
    for (const std::string& line : reports[i]) file += line + "\n";
  }
  return file;
}

TEST(ReportOrder, EverySelectionAndSortLetter) {
  ScopedEnv tz("TZ", "UTC");
  ScratchDir dir;
  write_file("vorn.log", kLog);
  write_file("areas.bbs", kAreas);
  const Lines header = {
      "                EchoMail Processing Log of Activity for 2:250/10", ""};
  const char* const selections[] = {"", "-rd", "-rnd", "-rz", "-rtz", "-rdz"};
  for (const std::string selection : selections) {
    const std::string letters =
        selection.empty() ? "rndtz" : selection.substr(2);
    auto selected = [&](char report) {
      return letters.find(report) != std::string::npos;
    };
    for (char n : std::string("PDION0")) {
      for (char s : std::string("NIAD0")) {
        for (char d : std::string("NC")) {
          std::vector<std::string> args = {
              "vorn.log", "-z3", std::string("-n") + n, std::string("-s") + s,
              std::string("-d") + d};
          if (!selection.empty()) args.push_back(selection);
          std::string label;
          for (const std::string& a : args) label += a + " ";
          SCOPED_TRACE(label);

          std::vector<Lines> reports;
          std::vector<int> gaps;
          if (selected('r')) {
            reports.push_back(kRuntime);
            gaps.push_back(1);
          }
          if (selected('n')) {
            reports.push_back(kInbound.at(n));
            gaps.push_back(2);
          }
          if (selected('d')) {
            const bool a_before_b =
                selected('n') ? inbound_keeps_a_before_b(n) : true;
            reports.push_back(dupes(d, a_before_b));
            gaps.push_back(2);
          }
          if (selected('t')) {
            reports.push_back(traffic(s));
            gaps.push_back(2);
          }
          if (selected('z')) {
            reports.push_back(kZero.at(selected('t') ? s : '0'));
            gaps.push_back(2);
          }

          std::remove("RENDO.RPT");
          RunResult r = run_rendo(args);
          ASSERT_EQ(r.status, 0) << r.console;
          EXPECT_EQ(read_text_output("RENDO.RPT"),
                    report_file(header, reports, gaps));
        }
      }
    }
  }
}

}  // namespace
}  // namespace rendo
