/*
 * Checks the runtime report and its duration text against exact expected output. The report tests
 * share one path: they parse switches into a ReportEnv, fill its date and area tables, run it,
 * then compare the report file, the message file or the console. The date figures give the logged
 * rows and the areas' inbound and link counts give the calculated ones, so a test can vary either
 * side alone. The tables are filled between parse and run, and no environment is shared between
 * cases.
 */
#include "reports/runtime_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testing/report_fixture.h"

namespace rendo {
namespace {

using testing::lines;
using testing::native_separators;
using testing::pad;
using testing::ReportEnv;

// One table row: the label right-aligned in 39 columns, a space, the value.
std::string row(const char* label, const std::string& value) {
  // The padding is what the label leaves of the 39 columns: "Inbound echomail:" has 17 characters,
  // so 22 spaces precede it. A label may not be longer than 39 characters.
  return pad(39 - static_cast<int>(std::strlen(label)), label) + " " + value;
}

// The line end on both sides makes this a whole-line match, so a row with extra text before or
// after it fails. The first line of a report can't be found this way, as nothing precedes it.
bool has_line(const std::string& report, const std::string& line) {
  std::string needle = "\n";
  needle += line;
  needle += "\n";
  return report.find(needle) != std::string::npos;
}

TEST(DurationTest, UnitBoundaries) {
  const struct {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},
      {59, "59 seconds"},
      {60, "1.0 minutes"},
      {90, "1.5 minutes"},
      {111, "1.8 minutes"},  // 111 * (1/60) lies just below 1.85
      {3599, "60.0 minutes"},
      {3600, "1.0 hours"},
      {3780, "1.0 hours"},  // 1.05 held as a float is just below 1.05
      {5220, "1.5 hours"},  // 1.45 held as a float is just above 1.45
      {9000, "2.5 hours"},
      {86400, "24.0 hours"},
      {86401, "1.0 days"},
      {90000, "1.0 days"},
      {99360, "1.2 days"},  // float 27.6 hours, above 27.6, times 1/24
      {2147483647, "24855.1 days"},
      {2147483648u, "2147483648 seconds"},  // negative in the signed tests
      {4294967295u, "4294967295 seconds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
  }
}

TEST(DurationTest, EndsTheLine) {
  ReportEnv env;
  env.parse({});
  // With the header marked as written, the file holds only the line under test. 61 seconds are
  // 1.017 minutes, hence "1.0".
  env.sink.mark_header_written();
  env.sink.report_text("time: ");
  format_duration(env.sink, 61);
  env.finish();
  EXPECT_EQ(env.report_file(), "time: 1.0 minutes\n");
}

// Two days of traffic; the areas give 60 messages three further links.
void fill_two_days(ReportEnv& env) {
  // The two days add up to the figures WholeReport expects: 5400 + 3600 = 9000 seconds of run time
  // is 2.5 hours, 60 + 30 = 90 seconds of tossing is 1.5 minutes, and 86400 + 1 seconds just
  // reaches the unit of days. Changing a number here changes the expected rows there.
  env.node("2:250/10", 100);
  DateStats& d1 = env.date("1994-01-01");
  d1.bundle_bytes = 1000, d1.bundles = 2, d1.packet_bytes = 5000;
  d1.packets = 4, d1.echo_in = 60, d1.echo_sent = 100, d1.dupes = 3;
  d1.net_in = 1, d1.net_out = 2, d1.runs = 3, d1.run_time = 5400;
  d1.toss_time = 60, d1.scan_time = 59, d1.toss_scan_time = 86400;
  DateStats& d2 = env.date("1994-01-02");
  d2.bundle_bytes = 234, d2.bundles = 1, d2.packet_bytes = 678;
  d2.packets = 1, d2.echo_in = 40, d2.echo_sent = 150, d2.dupes = 1;
  d2.net_in = 0, d2.net_out = 1, d2.runs = 1, d2.run_time = 3600;
  d2.toss_time = 30, d2.scan_time = 0, d2.toss_scan_time = 1;
  // Calculated outbound is the sum of inbound times dist: 60 * 3 + 40 * 0 + 0 * 5 = 180. The last
  // two areas show that a zero on either side adds nothing.
  env.area("FIDO.GENERAL", 60).dist = 3;
  env.area("LOCAL", 40).dist = 0;
  env.area("DEAD", 0).dist = 5;
}

// The ratios divide by the 100 inbound messages of the dates: 250 / 100 gives the logged 2.5 and
// 180 / 100 the calculated 1.8. Each label ends in column 39, which is why the padding differs
// from row to row.
TEST(RuntimeReportTest, WholeReport) {
  ReportEnv env;
  env.parse({"-rr"});
  fill_two_days(env);
  env.run();
  EXPECT_EQ(env.report_file(),
            lines({
                "",  // the report's first line end precedes the header
                pad(16, "EchoMail Processing Log of Activity for 2:250/10"),
                "",
                pad(31, "Runtime Statistics"),
                pad(31, "=================="),
                "",
                pad(32, "Period: 1994-01-01 to 1994-01-02"),
                pad(15, "Inbound compressed mail: 1234 bytes  (3 bundles)"),
                pad(23, "Inbound packets: 5678 bytes  (5 packets)"),
                pad(22, "Inbound echomail: 100"),
                pad(15, "Outbound echomail [log]: 250"),
                pad(10, "Inbound:Outbound ratio [log]: 1:2.5"),
                pad(14, "Outbound echomail [calc]: 180"),
                pad(9, "Inbound:Outbound ratio [calc]: 1:1.8"),
                pad(20, "Duplicate echomail: 4"),
                pad(23, "Inbound netmail: 1"),
                pad(22, "Outbound netmail: 3"),
                pad(24, "Number of runs: 4"),
                pad(17, "Total processing time: 2.5 hours"),
                pad(24, "Toss-only time: 1.5 minutes"),
                pad(24, "Scan-only time: 59 seconds"),
                pad(24, "Toss-Scan time: 1.0 days"),
            }));
  // A comparison of the whole console text, so it also proves that no per-area lines appear
  // without the quiet switches.
  EXPECT_EQ(env.console_output(), "generating report to file RENDO.RPT\n");
  EXPECT_EQ(env.sink.report_title(), "Runtime Statistics");
}

// The per-area lines need the switch given at least twice as separate arguments; a third one
// changes nothing. Areas come in table order, and one without inbound mail is listed too. The
// "generating" line follows them because the report file is opened only afterwards.
TEST(RuntimeReportTest, DebugLinesPrecedeTheReport) {
  const std::string generating = "generating report to file RENDO.RPT\n";
  std::string debug_lines =
      "FIDO.GENERAL in:60 dist:3\n"
      "LOCAL in:40 dist:0\n"
      "DEAD in:0 dist:5\n";
  debug_lines += generating;
  const struct {
    std::vector<std::string> switches;
    std::string console;
  } cases[] = {
      {{"-rr", "-q"}, generating},
      {{"-rr", "-qq"}, generating},  // one switch, whatever is glued to it
      {{"-rr", "-q", "-q"}, debug_lines},
      {{"-rr", "-q", "-q", "-q"}, debug_lines},
  };
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse(c.switches);
    fill_two_days(env);
    env.run();
    EXPECT_EQ(env.console_output(), c.console) << c.switches.size();
  }
}

// The calculated rows appear only when the 32-bit sum of inbound times dist is not zero.
// 2147483648 * 2 is 2^32, which wraps to 0 and hides them just as a real zero does.
TEST(RuntimeReportTest, CalculatedRowsNeedCalculatedOutbound) {
  const struct {
    uint32_t echo_in;
    uint16_t dist;
    bool shown;
  } cases[] = {{60, 0, false},
               {0, 9, false},
               {60, 1, true},
               {2147483648u, 2, false}};  // the product wraps to 0
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse({"-rr"});
    // The inbound count of the date is 60 in each case, so the divisor of the ratio is never zero
    // and only the area decides whether the rows are shown.
    env.date("1994-01-01").echo_in = 60;
    env.area("AREA", c.echo_in).dist = c.dist;
    env.run();
    const std::string report = env.report_file();
    EXPECT_EQ(report.find("[calc]") != std::string::npos, c.shown)
        << c.echo_in << " " << c.dist;
    // The duplicates row comes after the calculated ones and must be there whether or not they
    // are.
    EXPECT_TRUE(has_line(report, row("Duplicate echomail:", "0")));
    if (c.shown) {
      EXPECT_TRUE(has_line(report, row("Outbound echomail [calc]:", "60")));
      EXPECT_TRUE(
          has_line(report, row("Inbound:Outbound ratio [calc]:", "1:1.0")));
    }
  }
}

// 3 / 20 is 0.15, which as a float lies just above and prints 0.2, while 9 / 20 is 0.45, which
// lies just below and prints 0.4. Keeping the quotient in double precision could change such
// digits.
TEST(RuntimeReportTest, RatiosAreHeldInSinglePrecision) {
  const struct {
    uint32_t in, out, calc;
    const char* log_ratio;
    const char* calc_ratio;
  } cases[] = {
      {100, 250, 250, "1:2.5", "1:2.5"},
      {0, 5, 7, "1:0.0", "1:0.0"},   // no inbound mail: no division
      {20, 3, 9, "1:0.2", "1:0.4"},  // 0.15 and 0.45 rounded to float
      {3, 1, 2, "1:0.3", "1:0.7"},
      {4294967295u, 4294967295u, 1, "1:1.0", "1:0.0"},
  };
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse({"-rr"});
    DateStats& d = env.date("1994-01-01");
    d.echo_in = c.in;
    d.echo_sent = c.out;
    // With one link the calculated outbound equals the area's inbound count, so c.calc goes
    // straight into the ratio. The divisor remains the date's echo_in, not this count.
    env.area("AREA", c.calc).dist = 1;
    env.run();
    const std::string report = env.report_file();
    EXPECT_TRUE(
        has_line(report, row("Inbound:Outbound ratio [log]:", c.log_ratio)))
        << c.in << "/" << c.out;
    EXPECT_TRUE(
        has_line(report, row("Inbound:Outbound ratio [calc]:", c.calc_ratio)))
        << c.in << "/" << c.calc;
  }
}

TEST(RuntimeReportTest, SumsWrapAndOneDayIsBothEndsOfThePeriod) {
  ReportEnv env;
  env.parse({"-rr"});
  DateStats& d = env.date("1994-01-01");
  // 4294967295 + 2 wraps to 1 in 32 bits, the byte count expected below, while the packet counts
  // add up to 2 as usual.
  d.packet_bytes = 4294967295u;
  d.packets = 1;
  env.area("AREA");
  // The same day given twice stays two entries that share the text.
  env.store.dates.add("1994-01-01");
  // Taken by position, because the text of the date is the same for both entries.
  DateStats& again = env.store.dates[1];
  again.packet_bytes = 2;
  again.packets = 1;
  env.run();
  const std::string report = env.report_file();
  EXPECT_TRUE(has_line(report, row("Period:", "1994-01-01 to 1994-01-01")));
  EXPECT_TRUE(
      has_line(report, row("Inbound packets:", "1 bytes  (2 packets)")));
  EXPECT_TRUE(has_line(report, row("Inbound echomail:", "0")));
  EXPECT_TRUE(has_line(report, row("Inbound:Outbound ratio [log]:", "1:0.0")));
}

TEST(RuntimeReportTest, ReportFollowsAnEarlierOneInItsMessage) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-rr", "-mmsgs"});
  fill_two_days(env);
  env.run();
  const std::string m = testing::read_file("msgs/2.msg");
  // Stops the test on a short file, where the substr calls below would throw or compare nonsense.
  ASSERT_GT(m.size(), 190u);
  // The subject starts at byte 72: 40 characters and the null that ends them.
  EXPECT_EQ(m.substr(72, 41),
            "(part 1) Runtime Statistics for 2:250/10" + std::string(1, '\0'));
  const std::string text = m.substr(190);
  // The header block opens the first part; the report's leading empty line
  // came before any part was open.
  const std::string start =
      pad(16, "EchoMail Processing Log of Activity for 2:250/10") + "\r\r" +
      pad(31, "Runtime Statistics") + "\r";
  EXPECT_EQ(text.substr(0, start.size()), start);
  // The text closes with a null after the last line end, so the comparison starts one character
  // earlier than the length of the last row alone would give.
  const std::string end = pad(24, "Toss-Scan time: 1.0 days") + "\r";
  EXPECT_EQ(text.substr(text.size() - end.size() - 1),
            end + std::string(1, '\0'));
  // Lines within a message end in a carriage return alone.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to " +
                testing::message_path(testing::as_kept("msgs"), "2") +
                " [Runtime Statistics]\n");
}

}  // namespace
}  // namespace rendo
