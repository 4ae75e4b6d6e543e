#include "reports/dupe_report.h"

#include <gtest/gtest.h>

#include "testing/report_fixture.h"
#include "testing/store_fill.h"

namespace rendo {
namespace {

using testing::find_or_add_node;

using testing::lines;
using testing::pad;
using testing::ReportEnv;
using testing::split_lines;

// What precedes the report's body in the report file when it is the run's
// first report over the days 1994-01-01 and 1994-01-02: its two line ends
// (before the header block), the header block, the heading and the period.
const std::vector<std::string> kTop = {
    "",
    "",
    "                    EchoMail Processing Log of Activity for ",
    "",
    "                              Duplicate Statistics",
    "                              ====================",
    "                        Period: 1994-01-01 to 1994-01-02",
    "",
};

class DupeReportTest : public testing::ReportTest {
 protected:
  DupeReportTest() { add_days(2); }

  NodeStats& node_with(std::string_view address,
                       std::vector<std::pair<std::string, uint32_t>> dupes) {
    NodeStats& node = find_or_add_node(store, address);
    const int index = store.nodes.find(address);
    for (const auto& [area, count] : dupes) {
      add_dupe(store, index, count, area);
      node.dupes += count;
    }
    return node;
  }

  // The report file when no address has a list of duplicates.
  static std::string no_duplicates() {
    std::vector<std::string> expected = kTop;
    expected.insert(expected.end(), {"", "", " No duplicates found!"});
    return lines(expected);
  }
};

TEST_F(DupeReportTest, AddressBlocksFillersNameLengthsAndTotal) {
  options.filler = '.';
  node_with("2:280/1000", {{"NET_DEV", 4},
                           {"SYSOP_CHAT", 12},
                           {"FILES", 1},
                           {"WEATHER.REPORTS", 2},
                           {"TECH", 3}});
  node_with("local/unk", {});
  node_with("1:28/9", {{"ABCDEFGHIJKLM", 7}});  // 13: alone, no wrap after
  node_with("1:105/6", {{"BBS_ADS_123X", 5}});  // 12: no filler
  write_dupe_report(reporting);

  std::vector<std::string> expected = kTop;
  expected.insert(
      expected.end(),
      {
          "",
          "",
          " 1:105/6     BBS_ADS_123X     5  ",
          "",
          " 1:28/9      ABCDEFGHIJKLM     7  ",
          "",
          " 2:280/1000  NET_DEV .....    4  SYSOP_CHAT ..   12  FILES ......."
          "    1  ",
          "             WEATHER.REPORTS     2  ",
          "             TECH ........    3  ",
          "",
          " TOTAL:                      34",
      });
  EXPECT_EQ(report_file(), lines(expected));
  EXPECT_EQ(console.captured(),
            "  processing 1994-01-01\n  processing 1994-01-02\n"
            "generating report to file RENDO.RPT\n");

  // Purely textual order; the table and its index keep the order the
  // addresses came in.
  EXPECT_EQ(addresses(dupe_order(store, options)),
            (std::vector<std::string>{"1:105/6", "1:28/9", "2:280/1000",
                                      "local/unk"}));
  EXPECT_EQ(addresses().front(), "2:280/1000");
  EXPECT_EQ(store.nodes.find("LOCAL/unk"), -1);
  EXPECT_EQ(store.nodes.find("Local/unk"), 1);
  EXPECT_EQ(sink.report_title(), "Duplicate Statistics (continued)");
}

TEST_F(DupeReportTest, LongNamesNeverThirdAndAlwaysEndTheirLine) {
  const std::string pad12(12, ' ');
  node_with("1:1/1", {{"A", 1},
                      {"LONGNAME_ONE_", 2},
                      {"B", 3},
                      {"C", 4},
                      {"LONGNAME_TWO_", 5},
                      {"D", 6}});
  node_with("1:1/2", {{"E", 1}, {"F", 1}, {"G", 1}, {"H", 1}});
  node_with(
      "1:1/3",
      {{"I", 1}, {"J", 1}, {"K", 1}, {"L", 1}, {"M", 1}, {"N", 1}, {"O", 1}});
  node_with("1:1/4", {{"P", 1}, {"A_RATHER_LONG_NAME", 2}});
  write_dupe_report(reporting);

  auto cell = [&](const char* name, const char* count) {
    return std::string(name) + pad12 + count;
  };
  std::vector<std::string> expected = kTop;
  expected.insert(
      expected.end(),
      {
          "",
          "",
          " 1:1/1       " + cell("A", "    1  ") + "LONGNAME_ONE_     2  ",
          "             " + cell("B", "    3  ") + cell("C", "    4  "),
          "             LONGNAME_TWO_     5  ",
          "             " + cell("D", "    6  "),
          "",
          " 1:1/2       " + cell("E", "    1  ") + cell("F", "    1  ") +
              cell("G", "    1  "),
          "             " + cell("H", "    1  "),
          "",
          " 1:1/3       " + cell("I", "    1  ") + cell("J", "    1  ") +
              cell("K", "    1  "),
          "             " + cell("L", "    1  ") + cell("M", "    1  ") +
              cell("N", "    1  "),
          "             " + cell("O", "    1  "),
          "",
          // The second entry may be long; it ends the block's only line.
          " 1:1/4       " + cell("P", "    1  ") + "A_RATHER_LONG_NAME     2  ",
          "",
          " TOTAL:                      35",
      });
  EXPECT_EQ(report_file(), lines(expected));
}

TEST_F(DupeReportTest, NoDuplicatesFound) {
  NodeStats& node = node_with("1:1/1", {});
  node.dupes = 3;  // counted, but no list: not listed
  write_dupe_report(reporting);
  EXPECT_EQ(report_file(), no_duplicates());
}

TEST_F(DupeReportTest, EmptyAddressTable) {
  write_dupe_report(reporting);
  EXPECT_EQ(report_file(), no_duplicates());
}

TEST_F(DupeReportTest, LargestTotalShownAsNumberIs99999) {
  struct Case {
    uint32_t total;
    const char* line;
  };
  for (const Case& c : {Case{99999, " TOTAL:                   99999"},
                        Case{100000, " TOTAL:                   *****"}}) {
    SCOPED_TRACE(c.total);
    ReportEnv env;
    env.parse({});
    env.date("1994-01-01");
    find_or_add_node(env.store, "1:1/1");
    // Two entries so that the total is a sum, not just one count.
    add_dupe(env.store, 0, c.total - 1, "AREA");
    add_dupe(env.store, 0, 1, "OTHER");
    write_dupe_report(env.reporting);
    std::vector<std::string> got = env.report_lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), c.line);
  }
}

TEST_F(DupeReportTest, ByCountDescendingTiesKeepTextOrder) {
  options.dupe_sort = 'C';
  // The list counts differ from the address's own count; the sort uses the
  // address's count.
  node_with("1:1/3", {{"X", 1}}).dupes = 5;
  node_with("1:1/2", {{"X", 1}}).dupes = 9;
  node_with("1:1/1", {{"X", 3}}).dupes = 5;
  node_with("1:1/10", {{"X", 1}}).dupes = 9;
  node_with("1:1/99", {});
  write_dupe_report(reporting);
  EXPECT_EQ(addresses(dupe_order(store, options)),
            (std::vector<std::string>{"1:1/10", "1:1/2", "1:1/1", "1:1/3",
                                      "1:1/99"}));
  std::string file = report_file();
  EXPECT_NE(file.find(" 1:1/10      X" + std::string(12, ' ') +
                      "    1  \n\n"
                      " 1:1/2       X"),
            std::string::npos)
      << file;
}

TEST_F(DupeReportTest, MessagePartBreaksAfterMoreThan100ContinuationLines) {
  use_messages(/*also_file=*/true);
  std::vector<std::pair<std::string, uint32_t>> areas;
  for (int i = 1; i <= 310; ++i) areas.push_back({format("AREA%03d", i), 1});
  node_with("1:1/1", areas);
  write_dupe_report(reporting);

  auto entry = [](int i) { return format("AREA%03d          1  ", i); };
  std::vector<testing::MessagePart> parts = message_parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, testing::message_file("2"));
  EXPECT_EQ(parts[0].subject, "(part 1) Duplicate Statistics for ");
  EXPECT_EQ(parts[1].name, testing::message_file("3"));
  EXPECT_EQ(parts[1].subject, "(part 2) Duplicate Statistics (continued) for ");

  // The first message: no line ends before the header (no part was open), the
  // first line of three entries, then 101 continuation lines, the last holding
  // entry 304 only; the part ends that line, with no footer.
  std::vector<std::string> first = split_lines(parts[0].body, "\r");
  ASSERT_EQ(first.size(), 9u + 101u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 6),
            std::vector<std::string>(kTop.begin() + 2, kTop.end()));
  EXPECT_EQ(first[6], "");
  EXPECT_EQ(first[7], "");
  EXPECT_EQ(first[8], " 1:1/1       " + entry(1) + entry(2) + entry(3));
  EXPECT_EQ(first[9], "             " + entry(4) + entry(5) + entry(6));
  EXPECT_EQ(first[109], "             " + entry(304));
  EXPECT_EQ(parts[0].body.back(), '\r');

  // The second message: the continued heading, the period line, an empty line,
  // then the address announced again before its next entry.
  EXPECT_EQ(
      parts[1].body,
      lines({pad(24, "Duplicate Statistics (continued)"),
             "                        ================================",
             "                        Period: 1994-01-01 to 1994-01-02", "", "",
             "", " 1:1/1       " + entry(305) + entry(306) + entry(307),
             "             " + entry(308) + entry(309) + entry(310), "",
             " TOTAL:                     310"},
            "\r"));

  // The report file has the report in one piece; only the address is
  // announced again where the part broke.
  std::string file = report_file();
  EXPECT_EQ(file.find("continued"), std::string::npos);
  EXPECT_NE(file.find("\n             " + entry(304) + "\n\n 1:1/1       " +
                      entry(305) + entry(306)),
            std::string::npos);
  EXPECT_EQ(split_lines(file, "\n").size(), kTop.size() + 2 + 1 + 101 + 5);
}

TEST_F(DupeReportTest, PartBreakBeforeANewAddressBlock) {
  use_messages(/*also_file=*/true);
  // One continuation line per address: the 102nd address opens the second
  // message.
  for (int i = 1; i <= 102; ++i) {
    node_with(format("1:%d/1", 100 + i),
              {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}});
  }
  write_dupe_report(reporting);
  std::vector<testing::MessagePart> parts = message_parts();
  ASSERT_EQ(parts.size(), 2u);
  const std::string last_line =
      "             D" + std::string(12, ' ') + "    1  ";
  EXPECT_EQ(split_lines(parts[0].body, "\r").back(), last_line);
  EXPECT_EQ(parts[0].body.back(), '\r');
  std::vector<std::string> second = split_lines(parts[1].body, "\r");
  ASSERT_GE(second.size(), 7u);
  EXPECT_EQ(second[2],
            "                        Period: 1994-01-01 to 1994-01-02");
  EXPECT_EQ(second[3], "");
  EXPECT_EQ(second[4], "");
  EXPECT_EQ(second[5], "");
  EXPECT_EQ(second[6].substr(0, 14), " 1:202/1     A");
  // The report file reads as if no part had broken.
  std::string file = report_file();
  EXPECT_NE(file.find(last_line + "\n\n 1:202/1     A"), std::string::npos);
  EXPECT_EQ(split_lines(file, "\n").size(), kTop.size() + 1 + 102 * 3 + 2);
}

TEST_F(DupeReportTest, AtMostThreeAreasPerAddressNeverBreaksAPart) {
  use_messages(/*also_file=*/false);
  for (int i = 1; i <= 150; ++i) {
    node_with(format("1:1/%d", i), {{"A", 1}, {"B", 1}, {"C", 1}});
  }
  write_dupe_report(reporting);
  std::vector<testing::MessagePart> parts = message_parts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(report_file(), "(no report file)");
  EXPECT_EQ(split_lines(parts[0].body, "\r").back(),
            " TOTAL:                     450");
}

}  // namespace
}  // namespace rendo
