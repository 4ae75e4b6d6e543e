/*
 * Checks the inbound table as finished text, mostly by filling a store with known counters,
 * running write_inbound_report and comparing whole lines. Tests of one setting use the fixture's
 * store, sink and options, while tests that loop over cases build a new ReportEnv each time round.
 * Row order is checked through inbound_order as well, since that also returns the addresses the
 * table hides. The last tests cover message mode, where the table breaks into parts.
 */
#include "reports/inbound_report.h"

#include <gtest/gtest.h>

#include "testing/report_fixture.h"
#include "testing/store_fill.h"

namespace rendo {
namespace {

using testing::find_or_add_node;

using testing::lines;
using testing::ReportEnv;
using testing::split_lines;

const char* const kHeads =
    " NET ADDRESS           PACKETS  ECHO IN    DUPES   NET IN  TRAFFIC";
const char* const kRules =
    " ================ ============ ======== ======== ======== ========";
const char* const kWideHeads =
    " NET ADDRESS           PACKETS  ECHO IN ECHO OUT    DUPES   NET IN  "
    "TRAFFIC";
const char* const kWideRules =
    " ================ ============ ======== ======== ======== ======== "
    "========";

// The report file up to the first row, the report being the run's first,
// over the days 1994-01-01 to 1994-01-03.
std::vector<std::string> file_top(bool wide) {
  // Ten lines in both widths. The first two are the bare line ends that a message does not
  // receive, which is why the message test compares from the third line on.
  return {"",
          "",
          "                    EchoMail Processing Log of Activity for ",
          "",
          "                         Inbound Distribution Statistics",
          "                         ===============================",
          "                        Period: 1994-01-01 to 1994-01-03",
          "",
          wide ? kWideHeads : kHeads,
          wide ? kWideRules : kRules};
}

// The tests fill this by position, so the field order gives the braces their meaning: {300, 5, 10,
// 7, 0} is 300 packet bytes, 5 echomail in, 10 sent, 7 dupes and no netmail. The sent count stands
// before the dupes even though the narrow table leaves it out.
struct Counts {
  uint32_t packet_bytes = 0;
  uint32_t echo_in = 0;
  uint32_t echo_sent = 0;
  uint32_t dupes = 0;
  uint32_t net_in = 0;
};

// An address met with these counts.
NodeStats& add_node(Store& store, std::string_view address, const Counts& c) {
  // Entries are kept in the order they are first met, so the order of the add_node calls is the
  // arrival order that settles ties in packet bytes.
  NodeStats& n = find_or_add_node(store, address);
  n.packet_bytes = c.packet_bytes;
  n.echo_in = c.echo_in;
  n.echo_sent = c.echo_sent;
  n.dupes = c.dupes;
  n.net_in = c.net_in;
  return n;
}

class InboundReportTest : public testing::ReportTest {
 protected:
  // Three days give the period 1994-01-01 to 1994-01-03 that file_top expects.
  InboundReportTest() { add_days(3); }

  NodeStats& node(std::string_view address, const Counts& c) {
    return add_node(store, address, c);
  }

  // The report file's lines after the column heads.
  std::vector<std::string> body() {
    // Skips the ten heading lines. The wide heading has as many, so the narrow one can stand for
    // both.
    return report_lines(file_top(false).size());
  }
};

// The total is 528364 + 1523456 = 2051820 bytes, which gives 25.75% and 74.25%. local/unk has only
// its 5 sent messages to keep it in the table. The narrow layout does not print that column, so
// its row shows nothing but zeros.
TEST_F(InboundReportTest, RowsFillerSharesAndTotals) {
  options.filler = '.';
  node("1:105/6", {528364, 280, 10, 3, 1});
  // Met only as a packet destination: no row, nothing in the totals.
  NodeStats& destination = node("2:280/1", {});
  destination.packet_bytes_to = 5000;
  destination.packets = 4;
  destination.net_out = 1;
  node("2:280/1000", {1523456, 820, 35, 12, 3});
  node("local/unk", {0, 0, 5, 0, 0});
  write_inbound_report(reporting);

  std::vector<std::string> expected = file_top(false);
  expected.insert(
      expected.end(),
      {
          " 2:280/1000 .....      1523456      820       12        3   74.25%",
          " 1:105/6 ........       528364      280        3        1   25.75%",
          " local/unk ......            0        0        0        0    0.00%",
          "",
          " TOTALS:               2051820     1100       15        4  100.00%",
      });
  EXPECT_EQ(report_file(), lines(expected));
  EXPECT_EQ(sink.report_title(), "Inbound Distribution Statistics (continued)");
  // The hidden 2:280/1 is part of the order. It and local/unk both have zero packet bytes, so they
  // stay as they came in.
  EXPECT_EQ(addresses(inbound_order(store, 'P')),
            (std::vector<std::string>{"2:280/1000", "1:105/6", "2:280/1",
                                      "local/unk"}));
  // The table and its index keep the order the addresses came in.
  EXPECT_EQ(addresses().front(), "1:105/6");
  // local/unk was the fourth address added, hence index 3, and the lookup ignores the case of the
  // letters.
  EXPECT_EQ(store.nodes.find("local/UNK"), 3);
}

// The three small addresses have 3, 2 and 1 bytes, so they follow the large one in a known order.
// Their shares of 1523462 bytes round to 0.00%, and 1523456 bytes round up to 100.00%. The sent
// count of 35 appears only because show_outbound is set.
TEST_F(InboundReportTest, WideTableShowsEchoOutAndLongAddressesWiden) {
  options.show_outbound = 1;
  options.filler = '.';
  node("2:280/1000", {1523456, 820, 35, 12, 3});
  node("2:2222/2222.1234", {3, 0, 0, 0, 0});        // 16: whole, no space
  node("1:234/5678.9999", {2, 0, 0, 0, 0});         // 15: a space, no filler
  node("2:2222/22222.5@fidonet", {1, 0, 0, 0, 0});  // 22: widens its row
  write_inbound_report(reporting);

  std::vector<std::string> expected = file_top(true);
  expected.insert(expected.end(),
                  {
                      " 2:280/1000 .....      1523456      820       35       "
                      "12        3  100.00%",
                      " 2:2222/2222.1234            3        0        0       "
                      " 0        0    0.00%",
                      " 1:234/5678.9999             2        0        0       "
                      " 0        0    0.00%",
                      " 2:2222/22222.5@fidonet            1        0        0 "
                      "       0        0    0.00%",
                      "",
                      " TOTALS:               1523462      820       35       "
                      "12        3  100.00%",
                  });
  EXPECT_EQ(report_file(), lines(expected));
}

// The total of 8000 bytes puts the exact shares at 33.325% and 66.675%, halfway between two
// printable values. The last digit therefore shows which precision the share was held in.
TEST_F(InboundReportTest, SharesAreHeldInSinglePrecision) {
  // As doubles these would print 33.32% and 66.67%.
  node("1:1/1", {2666, 0, 0, 0, 0});
  node("1:1/2", {5334, 0, 0, 0, 0});
  write_inbound_report(reporting);
  std::vector<std::string> rows = body();
  // Two address rows, the empty line and the totals.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(
      rows[0],
      " 1:1/2                    5334        0        0        0   66.68%");
  EXPECT_EQ(
      rows[1],
      " 1:1/1                    2666        0        0        0   33.33%");
}

// The counters hold deliberate ties. By packet bytes 1:1/4 and 1:1/2 both have 300, and 1:1/4 came
// first. By dupes 1:1/3 and 1:1/1 both have 2, and by echomail in 1:1/2 and 1:1/1 both have 5. In
// those two cases the address with more packet bytes leads, which shows that the packet sort ran
// first.
TEST_F(InboundReportTest, EachSortLetterAndItsShare) {
  struct Case {
    char letter;
    std::vector<std::string> order;
    // 1:1/2 has 300 of 900 bytes, 7 of 11 dupes and 5 of 20 messages in, hence 33.33, 63.64 and
    // 25.00. 'O' changes the order but still shows the share of bytes. The two leading spaces fill
    // the cell to its seven characters.
    const char* share_of_b;  // the TRAFFIC cell of 1:1/2
  };
  const Case cases[] = {
      {'P', {"1:1/4", "1:1/2", "1:1/3", "1:1/1"}, "  33.33"},
      {'D', {"1:1/2", "1:1/3", "1:1/1", "1:1/4"}, "  63.64"},
      {'I', {"1:1/3", "1:1/2", "1:1/1", "1:1/4"}, "  25.00"},
      {'O', {"1:1/4", "1:1/2", "1:1/1", "1:1/3"}, "  33.33"},
      {'N', {"1:1/1", "1:1/2", "1:1/3", "1:1/4"}, "  33.33"},
      {'0', {"1:1/3", "1:1/1", "1:1/4", "1:1/2"}, "  33.33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    // A new environment for each letter, since the store would otherwise keep the addresses and
    // the sink its continued title from the case before.
    ReportEnv env;
    env.parse({});
    env.date("1994-01-01");
    add_node(env.store, "1:1/3", {200, 9, 5, 2, 0});
    add_node(env.store, "1:1/1", {100, 5, 10, 2, 0});
    add_node(env.store, "1:1/4", {300, 1, 20, 0, 1});
    add_node(env.store, "1:1/2", {300, 5, 10, 7, 0});
    env.options.net_sort = c.letter;
    write_inbound_report(env.reporting);
    EXPECT_EQ(env.addresses(inbound_order(env.store, c.letter)), c.order);
    std::string file = env.report_file();
    const std::string row_b = format(" %-16s %12d %8d %8d %8d %s%%", "1:1/2",
                                     300, 5, 7, 0, c.share_of_b);
    // The line end is part of the searched text, so nothing may follow the percent sign.
    EXPECT_NE(file.find(row_b + "\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n TOTALS:                   900       20       11  "
                        "      1  100.00%\n"),
              std::string::npos);
  }
}

// With no dupes and no echomail in the store, both letters fall back to packet bytes: 300 of 400
// is 75.00%.
TEST_F(InboundReportTest, DuplicateAndInboundSharesNeedTheirTotals) {
  for (char letter : {'D', 'I'}) {
    SCOPED_TRACE(letter);
    ReportEnv env;
    env.parse({});
    env.add_days(3);
    add_node(env.store, "1:1/1", {300, 0, 0, 0, 0});
    add_node(env.store, "1:1/2", {100, 0, 0, 0, 0});
    env.options.net_sort = letter;
    write_inbound_report(env.reporting);
    std::string file = env.report_file();
    EXPECT_NE(file.find(" 1:1/1                     300        0        0    "
                        "    0   75.00%\n"),
              std::string::npos)
        << file;
  }
}

// Net 28 comes before net 280 by number. local/unk has no numbers, so it meets the others as text,
// where its letter follows their digits. The packet bytes fall in the order of the calls, so the
// passes start from that order and have to move the rows.
TEST_F(InboundReportTest, AddressOrderNumericAgainstNumericTextOtherwise) {
  options.net_sort = 'N';
  node("local/unk", {500, 0, 0, 0, 0});
  node("2:280/1000", {400, 0, 0, 0, 0});
  node("1:105/6.1", {300, 0, 0, 0, 0});
  node("2:28/9", {200, 0, 0, 0, 0});
  node("1:105/6", {100, 0, 0, 0, 0});
  write_inbound_report(reporting);
  // 1:105/6.1 and 1:105/6 are equal as numbers and keep their packet order.
  EXPECT_EQ(addresses(inbound_order(store, options.net_sort)),
            (std::vector<std::string>{"1:105/6.1", "1:105/6", "2:28/9",
                                      "2:280/1000", "local/unk"}));
}

// The addresses start in the reverse of the expected order. Reading wraps 40000 to 40000 - 65536 =
// -25536 and 65535 to -1, so zone -1 comes before both addresses of zone 1, and within zone 1 the
// negative net comes before net 1.
TEST_F(InboundReportTest, AddressNumbersCompareAsSigned16BitValues) {
  options.net_sort = 'N';
  node("1:1/1", {300, 0, 0, 0, 0});
  node("1:40000/1", {200, 0, 0, 0, 0});     // net -25536
  node("65535:250/10", {100, 0, 0, 0, 0});  // zone -1
  write_inbound_report(reporting);
  EXPECT_EQ(addresses(inbound_order(store, options.net_sort)),
            (std::vector<std::string>{"65535:250/10", "1:40000/1", "1:1/1"}));
}

TEST_F(InboundReportTest, AddressOrderIsWhatTheExchangePassesLeave) {
  // 1:28/9 < 1:105/6 as numbers, 1:105/6 < 1:20 < 1:28/9 as texts (1:20 is
  // not three numbers). From the packet order 1:105/6, 1:28/9, 1:20 the
  // first pass swaps the first pair only; the second pass swaps nothing.
  // (Sorting by the same comparison would give 1:20, 1:28/9, 1:105/6.)
  options.net_sort = 'N';
  node("1:20", {100, 0, 0, 0, 0});
  node("1:28/9", {200, 0, 0, 0, 0});
  node("1:105/6", {300, 0, 0, 0, 0});
  write_inbound_report(reporting);
  // The text ranks are 0 for 1:105/6, 1 for 1:20 and 2 for 1:28/9. After the first swap 1:105/6
  // meets 1:20 as text, 0 against 1, and stays. 1:28/9 and 1:20 are never neighbours, so their
  // ranks of 2 and 1 are never compared.
  EXPECT_EQ(addresses(inbound_order(store, options.net_sort)),
            (std::vector<std::string>{"1:28/9", "1:105/6", "1:20"}));
}

// 4294967295 + 1 wraps to 0, so a test on the sum would hide the first address. The second has
// nonzero fields too, but none of the five that count, and gets no row.
TEST_F(InboundReportTest, OnlyFiveZeroCountersHideARow) {
  // The five counters add up to 2^32 in 32 bits: the row stays.
  node("1:1/1", {4294967295u, 1, 0, 0, 0});
  NodeStats& quiet = node("1:1/2", {});
  quiet.packets = 9;
  quiet.reserved_1 = 3;
  write_inbound_report(reporting);
  EXPECT_EQ(body(), (std::vector<std::string>{
                        " 1:1/1              4294967295        1        0     "
                        "   0  100.00%",
                        "",
                        " TOTALS:            4294967295        1        0     "
                        "   0  100.00%",
                    }));
}

// No row is written, yet the empty line and the totals still are. The share of 100.00% does not
// come from a division, so zero totals do no harm.
TEST_F(InboundReportTest, EmptyTableGivesZeroTotalsAt100Percent) {
  options.show_outbound = 1;
  write_inbound_report(reporting);
  std::vector<std::string> expected = file_top(true);
  expected.insert(expected.end(),
                  {"",
                   " TOTALS:                     0        0        0        0 "
                   "       0  100.00%"});
  EXPECT_EQ(report_file(), lines(expected));
}

// Lines end in \r in a message body and in \n in the report file.
std::vector<std::string> message_lines(const testing::MessagePart& part) {
  return split_lines(part.body, "\r");
}

TEST_F(InboundReportTest, MessagePartsHoldAtMost101Rows) {
  use_messages(/*also_file=*/true);
  for (int i = 1; i <= 150; ++i) {
    // The bytes fall from 999 to 850 as i rises, so sorting by packet bytes keeps the addresses in
    // counting order and a row's position tells its number. They add up to 138675, of which the
    // first row's 999 are 0.72%.
    node(format("1:1/%d", i), {static_cast<uint32_t>(1000 - i), 0, 0, 0, 0});
  }
  write_inbound_report(reporting);
  EXPECT_FALSE(sink.message_open());

  std::vector<testing::MessagePart> parts = message_parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].subject, "(part 1) Inbound Distribution Statistics for ");
  EXPECT_EQ(parts[1].subject,
            "(part 2) Inbound Distribution Statistics (continued) for ");

  std::vector<std::string> top = file_top(false);
  std::vector<std::string> first = message_lines(parts[0]);
  // The two line ends before the header block never reach a message.
  ASSERT_EQ(first.size(), 8u + 101u + 2u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 8),
            std::vector<std::string>(top.begin() + 2, top.end()));
  EXPECT_EQ(
      first[8],
      " 1:1/1                     999        0        0        0    0.72%");
  // Rows start at index 8, so index 108 holds the 101st and last row of this part.
  EXPECT_EQ(first[108].substr(0, 8), " 1:1/101");
  EXPECT_EQ(first[109], "");
  EXPECT_EQ(first[110],
            "                           (continued in next message)");
  EXPECT_EQ(parts[0].body.back(), '\r');

  std::vector<std::string> second = message_lines(parts[1]);
  // Six heading lines, the other 49 rows, then an empty line and the totals. The heading is
  // shorter by two because the log line and the empty line under it appear only in the first part.
  ASSERT_EQ(second.size(), 6u + 49u + 2u);
  EXPECT_EQ(
      std::vector<std::string>(second.begin(), second.begin() + 6),
      (std::vector<std::string>{
          "                   Inbound Distribution Statistics (continued)",
          "                   ===========================================",
          "                        Period: 1994-01-01 to 1994-01-03",
          "",
          kHeads,
          kRules,
      }));
  EXPECT_EQ(second[6].substr(0, 9), " 1:1/102 ");
  EXPECT_EQ(second[54].substr(0, 9), " 1:1/150 ");
  EXPECT_EQ(second[55], "");
  EXPECT_EQ(second[56].substr(0, 8), " TOTALS:");

  // The report file: all 150 rows under one heading.
  std::vector<std::string> file = split_lines(report_file(), "\n");
  ASSERT_EQ(file.size(), top.size() + 150u + 2u);
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 10), top);
  // Row k stands at index 9 + k, so the 102nd is at 111. A heading repeated in the file at the
  // part break would push it further down.
  EXPECT_EQ(file[10 + 101].substr(0, 9), " 1:1/102 ");
}

// Tests both sides of the limit: 101 rows still fit one part, and one more opens a second part
// that holds that row alone.
TEST_F(InboundReportTest, PartBreaksComeBeforeThe102ndRow) {
  struct Case {
    int rows;
    size_t parts;
    size_t last_part_rows;
  };
  for (const Case& c : {Case{101, 1, 101}, Case{102, 2, 1}}) {
    SCOPED_TRACE(c.rows);
    ReportEnv env;
    env.parse({});
    env.use_messages(/*also_file=*/false);
    env.date("1994-01-01");
    for (int i = 1; i <= c.rows; ++i) {
      // One netmail is enough to list an address. With no packet bytes anywhere the rows tie and
      // keep the order they came in.
      find_or_add_node(env.store, format("1:1/%d", i)).net_in = 1;
    }
    write_inbound_report(env.reporting);
    std::vector<testing::MessagePart> parts = env.message_parts();
    ASSERT_EQ(parts.size(), c.parts);
    size_t rows = 0;
    for (const std::string& line : message_lines(parts.back())) {
      // The prefix picks out address rows only, since headings, rules and totals start
      // differently.
      if (line.substr(0, 5) == " 1:1/") ++rows;
    }
    EXPECT_EQ(rows, c.last_part_rows);
  }
}

}  // namespace
}  // namespace rendo
