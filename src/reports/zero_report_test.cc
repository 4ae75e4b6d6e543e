/*
 * Runs the zero traffic report end to end and compares its exact text. Each test fills a ReportEnv
 * with switches, dates and areas, calls run, and then checks the report file, the console output
 * or the numbered message files. Expected text is built from the small helpers below, which hold
 * the heading and the columns of an 80-column page. The first tests cover the choice between the
 * one-line form and the listing, the middle ones the layout and the threshold, the last ones how
 * the report is divided into messages.
 */
#include "reports/zero_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/report_fixture.h"

namespace rendo {
namespace {

using testing::file_exists;
using testing::lines;
using testing::native_separators;
using testing::pad;
using testing::read_file;
using testing::ReportEnv;

const std::string kTitleLine =
    pad(20, "EchoMail Processing Log of Activity for ");
// Expected on the console, after the "generating" line, whenever a test leaves
// reporting.areas_read at its starting value; tests that set it to 1 expect no warning.
const std::string kWarning =
    "(Zero Traffic Summary) results are questionable without areas.bbs\n";
// Built by count, since a "\0" literal would convert to an empty string and the check for the
// terminator would vanish.
const std::string kNul(1, '\0');
const std::string kGenerating = "generating report to file RENDO.RPT\n";

// A zero report run alone: its two line ends come before the header block.
std::string report_start() { return lines({"", "", kTitleLine, ""}); }

// The heading block and then the body, as a zero report run alone writes them. The paddings centre
// each line on 80 columns: the title has 20 characters, so 30 blanks; the period has 32, so 24.
std::string listing(const std::string& period,
                    const std::vector<std::string>& body) {
  std::vector<std::string> all = {pad(30, "Zero Traffic Summary"),
                                  pad(30, std::string(20, '=')),
                                  pad(24, period), ""};
  all.insert(all.end(), body.begin(), body.end());
  return report_start() + lines(all);
}

void two_days(ReportEnv& env) {
  env.date("1994-01-01");
  env.date("1994-01-02");
}

TEST(ZeroReportTest, NoZeroTrafficAreaGivesTheAllAreasLine) {
  const struct {
    std::vector<std::string> switches;
    // Traffic just above the threshold in the first two cases. The third takes the largest 32-bit
    // number, because -z40000 acts as the unsigned threshold 4294941760.
    uint32_t busiest;
    std::string line;
  } cases[] = {
      {{"-rz"},
       1,
       pad(16, " All 3 EchoMail areas indicate 1 or more messages")},
      {{"-rz", "-z5"},
       6,
       pad(16, " All 3 EchoMail areas indicate 6 or more messages")},
      // 40000 is -25536 in 16 bits; plus one, printed signed.
      {{"-rz", "-z40000"},
       4294967295u,
       pad(13, " All 3 EchoMail areas indicate -25535 or more messages")},
  };
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse(c.switches);
    two_days(env);
    // Each area has traffic in a single counter: inbound, sent or duplicates. With no inbound
    // mail, either of the other two above the threshold is enough to keep an area off the list.
    env.area("BUSY", c.busiest);
    env.area("SENT", 0, c.busiest);
    env.area("DUPES", 0, 0, c.busiest);
    env.reporting.areas_read = 1;
    env.run();
    EXPECT_EQ(env.reporting.zero_area_count, 0);
    // The line comes straight after the header block, with no report title or period.
    EXPECT_EQ(env.report_file(), report_start() + lines({c.line})) << c.line;
    EXPECT_EQ(env.console_output(), kGenerating);
    EXPECT_EQ(env.sink.report_title(), "Zero Traffic Summary (continued)");
  }
}

TEST(ZeroReportTest, WarnsWithoutAnAreasFileInBothBranches) {
  // No traffic leads to the listing, one message to the all-areas line; both must warn.
  for (uint32_t traffic : {0u, 1u}) {
    ReportEnv env;
    env.parse({"-rz"});
    two_days(env);
    env.area("ONLY", traffic);
    env.run();
    EXPECT_EQ(env.console_output(), kGenerating + kWarning) << traffic;
  }
}

// A cell is a blank and the name padded to 16, so 17 columns. The 23-character name is fifth, so
// it opens the second line and closes it at once; FIDOTEST then starts a fresh line.
TEST(ZeroReportTest, NamesFourToALineAndLongNamesEndTheirLine) {
  ReportEnv env;
  env.parse({"-rz"});
  two_days(env);
  for (const char* name : {"ASTRONOMY", "BIKING"}) env.area(name);
  env.area("BUSY", 5);
  for (const char* name : {"C_ECHO", "DOS_UTILS", "EDITORS_AND_TOOLS_WORLD",
                           "FIDOTEST", "GAMES"}) {
    env.area(name);
  }
  env.reporting.areas_read = 1;
  env.run();
  EXPECT_EQ(
      env.report_file(),
      listing(
          "Period: 1994-01-01 to 1994-01-02",
          {" 7 of 8 areas had no traffic during the report period.", "",
           " ASTRONOMY        BIKING           C_ECHO           DOS_UTILS  "
           "     ",
           " EDITORS_AND_TOOLS_WORLD", " FIDOTEST         GAMES           "}));
  EXPECT_EQ(env.console_output(), kGenerating);
}

// A name of 16 characters still fits its cell, one of 17 ends the line. The 19-character name
// comes fourth, where the line ends anyway, and must not leave an empty line behind it. A last
// line with one name keeps its padding.
TEST(ZeroReportTest, NameLengthsAroundTheCell) {
  ReportEnv env;
  env.parse({"-rz"});
  env.date("1994-01-01");
  for (const char* name :
       {"SEVENTEEN_CHARS_X", "A", "SIXTEEN_CHARS_XX", "B", "C", "W", "X", "Y",
        "TWENTY_CHARACTERS_X", "Z", "1", "2", "3", "4"}) {
    env.area(name);
  }
  env.run();
  EXPECT_EQ(
      env.report_file(),
      listing("Period: 1994-01-01 to 1994-01-01",
              {" 14 of 14 areas had no traffic during the report period.", "",
               " SEVENTEEN_CHARS_X",
               " A                SIXTEEN_CHARS_XX B                C         "
               "      ",
               " W                X                Y                "
               "TWENTY_CHARACTERS_X",
               " Z                1                2                3       "
               "        ",
               " 4               "}));
}

TEST(ZeroReportTest, ThresholdSelectsLowTrafficAreas) {
  ReportEnv env;
  env.parse({"-rz", "-z3"});
  two_days(env);
  env.area("LOWTRAFFIC", 2, 0, 10);  // inbound at or below 3 decides
  env.area("SENTONLY", 0, 4, 0);     // no inbound, but 4 sent is traffic
  env.area("BUSY", 50);
  // Sent and duplicates are each equal to the threshold: equality counts as low traffic, and the
  // two are not added, as 6 would be above 3.
  env.area("QUIET", 0, 3, 3);
  env.reporting.areas_read = 1;
  env.run();
  EXPECT_EQ(env.report_file(),
            listing("Period: 1994-01-01 to 1994-01-02",
                    {" 2 of 4 areas had traffic of 3 or less messages during "
                     "the report period.",
                     "", " LOWTRAFFIC       QUIET           "}));
}

// 40000 taken as a signed 16-bit number is -25536, which widened to unsigned 32 bits is
// 4294941760. BIG lies exactly on that limit. The listing prints the threshold unsigned, where the
// all-areas line prints it signed.
TEST(ZeroReportTest, EveryAreaCountsUnderAHugeThreshold) {
  ReportEnv env;
  env.parse({"-rz", "-z40000"});
  env.date("1994-01-01");
  env.area("BIG", 4294941760u);
  env.reporting.areas_read = 1;
  env.run();
  EXPECT_EQ(env.report_file(),
            listing("Period: 1994-01-01 to 1994-01-01",
                    {" 1 of 1 areas had traffic of 4294941760 or less messages "
                     "during the report period.",
                     "", " BIG             "}));
}

// A names line of four seven-character names.
std::string names_line(int first) {
  std::string line;
  // The bound of 450 cuts the last line short: names_line(449) gives AREA449 and AREA450.
  for (int n = first; n < first + 4 && n <= 450; ++n) {
    line += ' ';
    line += format("AREA%03d", n);
    line += std::string(9, ' ');
  }
  return line;
}

TEST(ZeroReportTest, MessagePartsOfOneHundredAndThirteenLines) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  // Naming a report file beside the message directory gives both outputs; with -m alone the later
  // tests expect no "generating" line.
  env.parse({"-rz", "-mmsgs", "-oRENDO.RPT"});
  env.date("1994-01-01");
  for (int n = 1; n <= 450; ++n) env.area(format("AREA%03d", n));
  env.run();

  std::vector<std::string> names;  // 112 lines of four names, one of two
  for (int line = 0; line < 113; ++line)
    names.push_back(names_line(line * 4 + 1));
  const std::string period = "Period: 1994-01-01 to 1994-01-01";
  const std::string count =
      " 450 of 450 areas had no traffic during the report period.";

  const std::string first = read_file("msgs/2.msg");
  // Stops the test before substr(190), which throws on a shorter string. A stored message has a
  // 190-byte header, with the subject at offset 72 and the text after the header.
  ASSERT_GT(first.size(), 190u);
  // No address was added, so nothing follows "for " before the terminator.
  EXPECT_EQ(first.substr(72, 35), "(part 1) Zero Traffic Summary for " + kNul);
  std::vector<std::string> part1 = {kTitleLine,
                                    "",
                                    pad(30, "Zero Traffic Summary"),
                                    pad(30, std::string(20, '=')),
                                    pad(24, period),
                                    "",
                                    count,
                                    ""};
  // Part 1 has 8 lines ahead of the names, 100 lines of names and 2 closing lines, 110 in all. The
  // other 13 name lines go to part 2, which repeats the period but not the count.
  part1.insert(part1.end(), names.begin(), names.begin() + 100);
  part1.push_back("");
  part1.push_back(pad(27, "(continued in next message)"));
  EXPECT_EQ(first.substr(190), lines(part1, "\r") + kNul);

  const std::string second = read_file("msgs/3.msg");
  ASSERT_GT(second.size(), 190u);
  EXPECT_EQ(
      second.substr(72, 48),
      "(part 2) Zero Traffic Summary (continued) for " + std::string(2, '\0'));
  std::vector<std::string> part2 = {pad(24, "Zero Traffic Summary (continued)"),
                                    pad(24, std::string(32, '=')),
                                    pad(24, period), ""};
  part2.insert(part2.end(), names.begin() + 100, names.end());
  EXPECT_EQ(second.substr(190), lines(part2, "\r") + kNul);
  EXPECT_FALSE(file_exists("msgs/4.msg"));

  // The report file has every line under one heading.
  std::vector<std::string> body = {count, ""};
  body.insert(body.end(), names.begin(), names.end());
  EXPECT_EQ(env.report_file(), listing(period, body));

  EXPECT_EQ(env.console_output(),
            kGenerating + kWarning + "writing message part 1 to " +
                testing::message_path(testing::as_kept("msgs"), "2") +
                " [Zero Traffic Summary]\n"
                "writing message part 2 to " +
                testing::message_path(testing::as_kept("msgs"), "3") +
                " [Zero Traffic Summary (continued)]\n");
}

TEST(ZeroReportTest, AllAreasLineStaysInThePreviousReportsMessage) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-rrz", "-mmsgs"});
  env.date("1994-01-01");
  env.area("BUSY", 1);
  env.reporting.areas_read = 1;
  env.run();
  const std::string m = read_file("msgs/2.msg");
  const std::string end =
      pad(24, "Toss-Scan time: 0 seconds") + "\r\r\r" +
      pad(16, " All 1 EchoMail areas indicate 1 or more messages") + "\r" +
      kNul;
  // The sizes are unsigned, so a shorter message would make the subtraction below wrap.
  ASSERT_GT(m.size(), end.size());
  // Of the three line ends after the runtime figures, one ends their last line and two leave blank
  // lines before the zero report's.
  EXPECT_EQ(m.substr(m.size() - end.size()), end);
  EXPECT_FALSE(file_exists("msgs/3.msg"));
}

TEST(ZeroReportTest, ListingStartsAMessageOfItsOwn) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-rrz", "-mmsgs"});
  env.date("1994-01-01");
  env.node("2:250/10", 1);
  env.area("IDLE");
  env.reporting.areas_read = 1;
  env.run();
  const std::string m = read_file("msgs/3.msg");
  ASSERT_GT(m.size(), 190u);
  // Part numbers run on across reports, so this report's first message is part 2. The title line
  // of the processing log is not repeated in it.
  EXPECT_EQ(m.substr(72, 43),
            "(part 2) Zero Traffic Summary for 2:250/10" + kNul);
  EXPECT_EQ(
      m.substr(190),
      lines({pad(30, "Zero Traffic Summary"), pad(30, std::string(20, '=')),
             pad(24, "Period: 1994-01-01 to 1994-01-01"), "",
             " 1 of 1 areas had no traffic during the report period.", "",
             " IDLE            "},
            "\r") +
          kNul);
  // The previous report's message must be ended as well when the listing opens its own.
  EXPECT_EQ(read_file("msgs/2.msg").back(), '\0');
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to " +
                testing::message_path(testing::as_kept("msgs"), "2") +
                " [Runtime Statistics]\n"
                "writing message part 2 to " +
                testing::message_path(testing::as_kept("msgs"), "3") +
                " [Zero Traffic Summary]\n");
}

}  // namespace
}  // namespace rendo
