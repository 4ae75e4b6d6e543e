// The three table reports run by run_reports, in their fixed order, each
// starting where the one before left the report file and the message series.
#include <gtest/gtest.h>

#include "reports/report_driver.h"
#include "testing/report_fixture.h"
#include "testing/store_fill.h"

namespace rendo {
namespace {

using testing::find_or_add_area;
using testing::find_or_add_node;

using testing::lines;

// Sets up a store that gives each of the three reports something to print. 2:280/1000 only
// receives packets, so it supplies the system address and gets no inbound row.
class ReportSequenceTest : public testing::ReportTest {
 protected:
  ReportSequenceTest() {
    add_days(2);
    // The Runtime and Zero Traffic reports are switched off, so that the inbound report is the
    // first to write.
    options.report_runtime = 0;
    options.report_zero = 0;
    find_or_add_node(store, "2:280/1000").packet_bytes_to = 500;
    NodeStats& origin = find_or_add_node(store, "1:105/6");
    origin.packet_bytes = 100;
    origin.echo_in = 4;
    origin.dupes = 1;
    // The node must exist already, as the duplicate is tied to its index, 1 at this point. The
    // inbound report later moves 1:105/6 to the top of the table, and the duplicate report must
    // still print that address.
    add_dupe(store, store.nodes.find("1:105/6"), 1, "AREA");
    // Repaired with the system's zone before any report shows it.
    find_or_add_node(store, "9999:250/10.3").packet_bytes = 50;
    AreaStats& area = find_or_add_area(store, "AREA");
    area.echo_in = 4;
    area.dupes = 1;
    // One value for each of the two days, adding up to the area's 4 inbound messages.
    area.daily_in[0] = 3;
    area.daily_in[1] = 1;
  }
};

const char* const kPeriod =
    "                        Period: 1994-01-01 to 1994-01-02";

// Of 150 packet bytes 100 are 66.67% and 50 are 33.33%. The second row is the entry added as
// 9999:250/10.3, with the zone replaced and the point gone.
const std::vector<std::string> kInbound = {
    "                         Inbound Distribution Statistics",
    "                         ===============================",
    kPeriod,
    "",
    " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC",
    " ================ ============ ======== ======== ======== ========",
    " 1:105/6                   100        4        1        0   66.67%",
    " 2:250/10                   50        0        0        0   33.33%",
    "",
    " TOTALS:                   150        4        1        0  100.00%",
};
const std::vector<std::string> kDupes = {
    "                              Duplicate Statistics",
    "                              ====================",
    kPeriod,
    "",
    "",
    "",
    " 1:105/6     AREA             1  ",
    "",
    " TOTAL:                       1",
};
// The daily counts 3 and 1 give an average of 4 / 2 = 2, a maximum of 3 and a minimum of 1. The
// exclamation mark stands for the area's duplicate and brings the legend line with it.
const std::vector<std::string> kTraffic = {
    "                                EchoMail Traffic",
    "                                ================",
    kPeriod,
    "",
    " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY TRAFFIC",
    " ======================== ======= ======= ======= ======= ======= =======",
    " AREA                           4       2       1       3       1 100.00% "
    "! ",
    "",
    " ALL AREAS                      4       2       1                 "
    "100.00%",
    "",
    "  ! = duplicate (in 1 area)",
};

// The left list is taken by value and extended, so the shared constants stay unchanged. The
// operator has to be visible from the tests' own namespace, because argument-dependent lookup for
// these types searches only std.
std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kHeader = {
    "               EchoMail Processing Log of Activity for 2:280/1000", ""};

TEST_F(ReportSequenceTest, ReportFileHoldsInboundDupesTrafficInOrder) {
  run_reports(reporting);
  // Two line ends precede every report in the file, but the log header follows only the first
  // pair.
  const std::vector<std::string> gap = {"", ""};
  EXPECT_EQ(report_file(),
            lines(gap + kHeader + kInbound + gap + kDupes + gap + kTraffic));
}

TEST_F(ReportSequenceTest, EachReportStartsAMessagePart) {
  use_messages(/*also_file=*/false);
  run_reports(reporting);
  std::vector<testing::MessagePart> parts = message_parts();
  // One part for each report, numbered through the whole run and not anew for each report.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].subject,
            "(part 1) Inbound Distribution Statistics for 2:280/1000");
  // The leading line ends of the file are absent from messages, and only the first part carries
  // the log header.
  EXPECT_EQ(parts[0].body, lines(kHeader + kInbound, "\r"));
  EXPECT_EQ(parts[1].subject, "(part 2) Duplicate Statistics for 2:280/1000");
  EXPECT_EQ(parts[1].body, lines(kDupes, "\r"));
  EXPECT_EQ(parts[2].subject, "(part 3) EchoMail Traffic for 2:280/1000");
  EXPECT_EQ(parts[2].body, lines(kTraffic, "\r"));
  // Without also_file the reports go to the messages alone.
  EXPECT_EQ(report_file(), "(no report file)");
}

// The log header belongs to whichever report writes first, so here it moves to the duplicate
// report.
TEST_F(ReportSequenceTest, OnlyTheSelectedReportsRun) {
  options.report_network = 0;
  options.report_traffic = 0;
  run_reports(reporting);
  EXPECT_EQ(report_file(),
            lines(std::vector<std::string>{"", ""} + kHeader + kDupes));
}

}  // namespace
}  // namespace rendo
