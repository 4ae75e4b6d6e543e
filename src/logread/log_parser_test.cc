/*
 * Feeds single log lines to parse_log_line and checks what they leave in the store, the parser
 * state and the console. A shared fixture holds those three afresh for each test, so the lines
 * within a test build on one another: a Begin or End line gives the day that other lines count
 * into, a packet line sets the origin for the mail lines behind it, and a totals line sets the
 * kind of the next End line. Tables of odd lines run through two parameterized fixtures on the
 * same path, while next_word is also called directly against words built in the test.
 */
#include "logread/log_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ascii.h"

namespace rendo {
namespace {

// The parser starts with no known day, so a test has to parse a Begin or End line before echomail,
// packet, bundle or netmail lines can count.
class LogParserTest : public ::testing::Test {
 protected:
  // Lines as the reader hands them on: with their line feed.
  void parse(const std::string& line) {
    parse_log_line(line + "\n", &parser_, store_, console_);
  }
  void parse_all(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) parse(line);
  }

  // Looks entries up by their exact text.
  const AreaStats* area(std::string_view name) const {
    // The comparison is exact, so a tag is found only in the upper-cased form the parser stores.
    // The result points into the store and is null when there is no such entry.
    for (int i = 0; i < store_.areas.count(); ++i) {
      if (store_.areas[i].name == name) return &store_.areas[i];
    }
    return nullptr;
  }
  const NodeStats* node(std::string_view address) const {
    for (int i = 0; i < store_.nodes.count(); ++i) {
      if (store_.nodes[i].address == address) return &store_.nodes[i];
    }
    return nullptr;
  }
  // Dates are indexed in the order their lines first name them: day(0) is the first date met,
  // whatever its calendar order.
  const DateStats& day(int i) const { return store_.dates[i]; }

  Console console_;
  Store store_;
  LogParser parser_;
};

TEST_F(LogParserTest, ExampleRunCountsEveryLineKind) {
  parse("B 12-31-1993 10:15:00 Vorn/386 v2.10 TOSS SCAN");
  // The first line to name a date announces it on the console. The End line below names the same
  // date, and the last check shows that it is not announced again.
  EXPECT_EQ(console_.captured(), "  processing 12-31-1993\n");
  ASSERT_EQ(store_.dates.count(), 1);
  // Times are seconds since midnight: 10 * 3600 + 15 * 60 = 36900. A single line sets both ends of
  // the day's span.
  EXPECT_EQ(day(0).first_time, 36900u);
  EXPECT_EQ(day(0).last_time, 36900u);

  parse("@ Processing 0123ABCD.PKT S=4096b D=1:234/5 O=1:234/6 (Type 2+)");
  EXPECT_EQ(day(0).packet_bytes, 4096u);
  EXPECT_EQ(day(0).packets, 1u);
  ASSERT_NE(node("1:234/5"), nullptr);
  // The two addresses are credited differently: the one behind D= gets the bytes as
  // packet_bytes_to and no packet, the one behind O= gets the bytes and the packet.
  EXPECT_EQ(node("1:234/5")->packet_bytes_to, 4096u);
  EXPECT_EQ(node("1:234/5")->packets, 0u);
  ASSERT_NE(node("1:234/6"), nullptr);
  EXPECT_EQ(node("1:234/6")->packet_bytes, 4096u);
  EXPECT_EQ(node("1:234/6")->packets, 1u);
  EXPECT_EQ(node("1:234/6")->packet_bytes_to, 0u);
  // The origin's index stays in the parser, which is how the echomail line below finds its node
  // without naming an address.
  EXPECT_GE(parser_.origin, 0);

  parse("+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)");
  const AreaStats* general = area("FIDO.GENERAL");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->echo_in, 12u);
  EXPECT_EQ(general->echo_sent, 24u);
  EXPECT_EQ(general->dupes, 1u);
  EXPECT_EQ(general->daily_in[0], 12u);
  EXPECT_EQ(day(0).echo_in, 12u);
  EXPECT_EQ(day(0).echo_sent, 24u);
  EXPECT_EQ(day(0).dupes, 1u);
  const NodeStats* origin = node("1:234/6");
  EXPECT_EQ(origin->echo_in, 12u);
  EXPECT_EQ(origin->echo_sent, 24u);
  EXPECT_EQ(origin->dupes, 1u);
  ASSERT_EQ(origin->dupe_list.entries().size(), 1u);
  EXPECT_EQ(store_.dupe_tags.text(origin->dupe_list.entries()[0].tag),
            "FIDO.GENERAL");
  EXPECT_EQ(origin->dupe_list.entries()[0].dupes, 1u);
  // With a known origin the echomail must not create the fallback node.
  EXPECT_EQ(node("local/unk"), nullptr);

  parse("& Unpacking 00EF0006.MO1 from 1:234/6; 20480b");
  EXPECT_EQ(day(0).bundle_bytes, 20480u);
  EXPECT_EQ(day(0).bundles, 1u);
  // A bundle line clears the origin, so the netmail lines below count into the day but into no
  // node.
  EXPECT_EQ(parser_.origin, -1);

  parse("# Netmail ....... 3");
  parse("% PACK: Sent ....... 2");
  EXPECT_EQ(day(0).net_in, 3u);
  EXPECT_EQ(day(0).net_out, 2u);
  EXPECT_EQ(node("1:234/6")->net_in, 0u);  // the bundle ended the packet

  parse("* Totals (EMail=12) (Sent=24) (Dupes=1)");
  // EMail=12 gives 1 for tossing and Sent=24 gives 2 for scanning, together 3.
  EXPECT_EQ(parser_.run_kind, 3);

  parse("E 12-31-1993 10:20:00 (300 sec elapsed)");
  EXPECT_EQ(day(0).runs, 1u);
  EXPECT_EQ(day(0).run_time, 300u);
  // Kind 3 has a total of its own: the 300 seconds go there whole and are not split between
  // toss_time and scan_time.
  EXPECT_EQ(day(0).toss_scan_time, 300u);
  EXPECT_EQ(day(0).toss_time + day(0).scan_time, 0u);
  EXPECT_EQ(day(0).first_time, 36900u);
  EXPECT_EQ(day(0).last_time, 37200u);
  EXPECT_EQ(parser_.run_kind, 0);
  EXPECT_EQ(store_.dates.count(), 1);
  EXPECT_EQ(console_.captured(), "  processing 12-31-1993\n");
}

TEST_F(LogParserTest, OnlyTheFirstCharacterOfTheFirstWordDecides) {
  // Begin and Elapsed count by their first letter, but the match is case-sensitive: begin and end
  // are passed over, or their dates would raise the count above one. The indented line cannot take
  // the decoder's shortcut for "+ E " at the start of a line and must give the same result without
  // it.
  parse_all({"Begin 01-02-1994 01:00:00",
             "Elapsed 01-02-1994 01:10:00 (60 sec)",
             "begin 01-03-1994 01:00:00", "end 01-04-1994 01:00:00 (5 sec)",
             "  + E INDENTED 2", "+E GLUED 3", "+x E WORD 4", "", "   ",
             "Z 01-05-1994"});
  ASSERT_EQ(store_.dates.count(), 1);
  EXPECT_EQ(day(0).date, "01-02-1994");
  EXPECT_EQ(day(0).runs, 1u);
  EXPECT_EQ(day(0).run_time, 60u);
  ASSERT_NE(area("INDENTED"), nullptr);
  EXPECT_EQ(area("INDENTED")->echo_in, 2u);
  // "+E" has "GLUED" as its second word; "+x" still is an echomail line.
  EXPECT_EQ(area("GLUED"), nullptr);
  ASSERT_NE(area("WORD"), nullptr);
  EXPECT_EQ(area("WORD")->echo_in, 4u);
  EXPECT_EQ(store_.areas.count(), 2);
}

// The grammar's corner cases, each after a Begin line in a fresh store.
struct LineCase {
  const char* line;
  std::function<void(const Store&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class EdgeLineTest : public LogParserTest,
                     public ::testing::WithParamInterface<LineCase> {};

// Does the same as the fixture's area(), for the checks in the table: they are plain lambdas that
// are handed a store and have no fixture to call.
const AreaStats* find_exact(const Store& store, std::string_view name) {
  for (int i = 0; i < store.areas.count(); ++i) {
    if (store.areas[i].name == name) return &store.areas[i];
  }
  return nullptr;
}

// Also compares the totals of the first date with the same three numbers. That holds only while
// the line under test is the one line with counts in the store.
void expect_area(const Store& s, const char* tag, uint32_t in, uint32_t sent,
                 uint32_t dupes) {
  const AreaStats* a = find_exact(s, tag);
  ASSERT_NE(a, nullptr) << tag;
  EXPECT_EQ(a->echo_in, in) << tag;
  EXPECT_EQ(a->echo_sent, sent) << tag;
  EXPECT_EQ(a->dupes, dupes) << tag;
  EXPECT_EQ(s.dates[0].echo_in, in);
  EXPECT_EQ(s.dates[0].echo_sent, sent);
  EXPECT_EQ(s.dates[0].dupes, dupes);
}

// Stricter than expect_area with zeros: here the line must not count as echomail at all, while
// there the area is added with nothing in it.
void expect_no_area(const Store& s) { EXPECT_EQ(s.areas.count(), 0); }

const std::vector<LineCase>& edge_cases() {
  // After the tag and its leader something must follow: "....." alone adds no area, but "xyz" adds
  // one with zero counts. Reading stops at the first mismatch, so a bad Sent also loses the Dupes
  // behind it. Numbers wrap at 32 bits: 4294967301 - 4294967296 = 5, and -1 becomes 4294967295.
  static const std::vector<LineCase> cases = {
      {"+ e AREA 5", expect_no_area},
      {"+ E", expect_no_area},
      {"+ E AREA", expect_no_area},
      {"+ E AREA .....", expect_no_area},
      {"+ E AREA ..... \t ", expect_no_area},
      {"+ E AREA #", expect_no_area},
      {"+ E AREA xyz", [](const Store& s) { expect_area(s, "AREA", 0, 0, 0); }},
      {"+ E FIDO.GENERAL # 7",
       [](const Store& s) { expect_area(s, "FIDO.GENERAL", 7, 0, 0); }},
      {"+ E AREA #....... 7 (Sent=1)",
       [](const Store& s) { expect_area(s, "AREA", 7, 1, 0); }},
      {"+ E AREA ## 7",
       [](const Store& s) { expect_area(s, "AREA", 0, 0, 0); }},
      {"+ E AREA .. .. 7",
       [](const Store& s) { expect_area(s, "AREA", 0, 0, 0); }},
      {"+ Echo AREA 7",
       [](const Store& s) { expect_area(s, "AREA", 7, 0, 0); }},
      {"+ E area 1 (Sent=2) (Dupes=3)",
       [](const Store& s) { expect_area(s, "AREA", 1, 2, 3); }},
      {"+ E AREA 5(Sent=2)(Dupes=1)",
       [](const Store& s) { expect_area(s, "AREA", 5, 2, 1); }},
      {"+ E AREA 5  (Sent=\t2)   (Dupes= 1)",
       [](const Store& s) { expect_area(s, "AREA", 5, 2, 1); }},
      {"+ E AREA 5 (Sent=2)",
       [](const Store& s) { expect_area(s, "AREA", 5, 2, 0); }},
      {"+ E AREA 5 (sent=2) (Dupes=1)",
       [](const Store& s) { expect_area(s, "AREA", 5, 0, 0); }},
      {"+ E AREA 5 (Sent=x) (Dupes=1)",
       [](const Store& s) { expect_area(s, "AREA", 5, 0, 0); }},
      {"+ E AREA 5 (Sent=2)(Dupes=)",
       [](const Store& s) { expect_area(s, "AREA", 5, 2, 0); }},
      {"+ E AREA +5 (Sent=-1)",
       [](const Store& s) { expect_area(s, "AREA", 5, 4294967295u, 0); }},
      {"+ E AREA - 5", [](const Store& s) { expect_area(s, "AREA", 0, 0, 0); }},
      {"+ E AREA 4294967301",
       [](const Store& s) { expect_area(s, "AREA", 5, 0, 0); }},
      {"B",
       [](const Store& s) {
         // The Begin line parsed before each case already made date 0, so a new date lands at
         // index 1. A missing date still makes an entry, under an empty text, and its first_time
         // is left unset.
         ASSERT_EQ(s.dates.count(), 2);
         EXPECT_EQ(s.dates[1].date, "");
         EXPECT_EQ(s.dates[1].first_time, kNoTimeYet);
       }},
      {"B 1993-12-31-and-more 25:00:00",
       [](const Store& s) {
         // The date is cut to ten characters, and the hour is not held to 23: 25 * 3600 = 90000.
         ASSERT_EQ(s.dates.count(), 2);
         EXPECT_EQ(s.dates[1].date, "1993-12-31");
         EXPECT_EQ(s.dates[1].first_time, 90000u);
       }},
      {"B 01-01-1994 noon",
       [](const Store& s) {
         // The same date as the line before, so no entry is added. An unreadable time must leave
         // the span at the 0 that 00:00:00 gave it.
         ASSERT_EQ(s.dates.count(), 1);
         EXPECT_EQ(s.dates[0].first_time, 0u);
         EXPECT_EQ(s.dates[0].last_time, 0u);
       }},
  };
  return cases;
}

TEST_P(EdgeLineTest, CountsOnlyWhatTheLineSays) {
  const LineCase& c = GetParam();
  // Supplies the day. Without it the echomail cases would be ignored, and those that expect no
  // area would pass for the wrong reason.
  parse("B 01-01-1994 00:00:00");
  parse(c.line);
  // Adds the line to the failure messages of the checks, which sit in shared helpers and would not
  // tell by themselves which case failed.
  SCOPED_TRACE(c.line);
  c.check(store_);
}

INSTANTIATE_TEST_SUITE_P(Lines, EdgeLineTest,
                         ::testing::ValuesIn(edge_cases()));

// Which time of the next End line a totals line makes it.
struct TotalsCase {
  const char* line;
  int kind;  // 0 none, 1 toss, 2 scan, 3 toss and scan
};

void PrintTo(const TotalsCase& c, std::ostream* os) { *os << c.line; }

class TotalsTest : public LogParserTest,
                   public ::testing::WithParamInterface<TotalsCase> {};

TEST_P(TotalsTest, SetsTheRunKindOfTheNextEndLine) {
  parse("B 01-01-1994 00:00:00");
  // Leaves the kind at 3, so a line expected to give 0 has to clear it and cannot pass by doing
  // nothing.
  parse("* Totals (EMail=1) (Sent=1)");  // replaced by the line under test
  parse(GetParam().line);
  EXPECT_EQ(parser_.run_kind, GetParam().kind);
  parse("E 01-01-1994 00:10:00 (100 sec)");
  const DateStats& d = day(0);
  // The run's time counts in full for each kind, also for 0, where none of the three split totals
  // gets it.
  EXPECT_EQ(d.run_time, 100u);
  EXPECT_EQ(d.toss_time, GetParam().kind == 1 ? 100u : 0u);
  EXPECT_EQ(d.scan_time, GetParam().kind == 2 ? 100u : 0u);
  EXPECT_EQ(d.toss_scan_time, GetParam().kind == 3 ? 100u : 0u);
}

// The word Totals matches in any case but must stand alone, so "Totals:" and "*Totals" give 0,
// whereas "(EMail=" must match exactly. Reading starts at "(EMail=", so a Sent before it is not
// seen, and without a readable Sent behind it the kind is 0. Duplicates alone count as tossing,
// and EMail=-1 wraps to a large number, which is above zero and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, TotalsTest,
    ::testing::Values(TotalsCase{"* Totals (EMail=0) (Sent=0)", 0},
                      TotalsCase{"* Totals (EMail=0) (Sent=0) (Dupes=0)", 0},
                      TotalsCase{"* Totals (EMail=0) (Sent=0) (Dupes=3)", 1},
                      TotalsCase{"* Totals (EMail=4) (Sent=0)", 1},
                      TotalsCase{"* Totals (EMail=4) (Sent=0) (Dupes=0)", 1},
                      TotalsCase{"* Totals (EMail=0) (Sent=5)", 2},
                      TotalsCase{"* Totals (EMail=0) (Sent=5) (Dupes=0)", 2},
                      TotalsCase{"* Totals (EMail=0) (Sent=5) (Dupes=1)", 3},
                      TotalsCase{"* Totals (EMail=4) (Sent=5)", 3},
                      TotalsCase{"* Totals (EMail=12) (Sent=24) (Dupes=1)", 3},
                      TotalsCase{"* Totals (EMail=4)", 0},
                      TotalsCase{"* Totals (EMail=4) (Sent=)", 0},
                      TotalsCase{"* Totals", 0},
                      TotalsCase{"* Summary (EMail=9) (Sent=9)", 0},
                      TotalsCase{"*Totals (EMail=9) (Sent=9)", 0},
                      TotalsCase{"* TOTALS (EMail=0) (Sent=5)", 2},
                      TotalsCase{"* Totals: (EMail=1) (Sent=1)", 0},
                      TotalsCase{"* Totals (email=1) (Sent=1)", 0},
                      TotalsCase{"* Totals run (EMail=  4)  (Sent=0)", 1},
                      TotalsCase{"* Totals (EMail=4)(Sent=5)", 3},
                      TotalsCase{"* Totals (EMail=-1) (Sent=0)", 1},
                      TotalsCase{"* Totals (Sent=5) (EMail=0) (Sent=0)", 0},
                      TotalsCase{"* anything at all", 0}));

TEST_F(LogParserTest, EndLineExecuteTime) {
  parse("B 01-01-1994 00:00:00");
  parse("* Totals (EMail=1) (Sent=0)");
  // The longest execute time that is still taken; the End line below is one second longer and is
  // refused.
  parse("E 01-01-1994 06:00:00 (20864 sec)");
  EXPECT_EQ(day(0).run_time, 20864u);
  EXPECT_EQ(day(0).toss_time, 20864u);
  EXPECT_EQ(console_.captured(), "  processing 01-01-1994\n");

  parse("* Totals (EMail=1) (Sent=0)");
  parse("E 01-01-1994 07:00:00 (20865 sec)");
  EXPECT_EQ(console_.captured(),
            "  processing 01-01-1994\n"
            "    unusual execute time of 20865 seconds ignored\n");
  // Refusing the time does not refuse the line: the run is counted and the kind is cleared, while
  // the time totals stay as they were.
  EXPECT_EQ(day(0).runs, 2u);
  EXPECT_EQ(day(0).run_time, 20864u);
  EXPECT_EQ(day(0).toss_time, 20864u);
  EXPECT_EQ(parser_.run_kind, 0);

  // Without a readable time the run still counts, and the kind is cleared.
  parse("* Totals (EMail=1) (Sent=0)");
  parse("E 01-01-1994 08:00:00");
  parse("E 01-01-1994 09:00:00 (soon)");
  parse("E 01-01-1994 10:00:00 (4294967295 sec)");
  // Five End lines so far, at 06:00 to 10:00, of which only the first added time. The last sets
  // last_time to 10 * 3600 = 36000.
  EXPECT_EQ(day(0).runs, 5u);
  EXPECT_EQ(day(0).run_time, 20864u);
  EXPECT_EQ(day(0).last_time, 36000u);
  // The number is looked for behind the first " (" and needs no closing bracket: 20864 + 7 =
  // 20871. The kind was cleared by the End lines before, so toss_time stays.
  parse("E 01-01-1994 11:00:00 Elapsed (7");
  EXPECT_EQ(day(0).run_time, 20871u);
  EXPECT_EQ(day(0).toss_time, 20864u);
}

TEST_F(LogParserTest, OriginOfEchomailAndNetmail) {
  parse("B 01-01-1994 00:00:00");
  // No packet has named an origin yet, so the mail goes to the fallback node, duplicates included.
  parse("+ E LOCAL 1 (Sent=2) (Dupes=3)");
  parse("# Netmail ....... 4");
  const NodeStats* local = node("local/unk");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->echo_in, 1u);
  EXPECT_EQ(local->echo_sent, 2u);
  EXPECT_EQ(local->dupes, 3u);
  EXPECT_EQ(local->net_in, 0u);  // netmail goes to a known origin only
  EXPECT_EQ(day(0).net_in, 4u);
  ASSERT_EQ(local->dupe_list.entries().size(), 1u);
  EXPECT_EQ(store_.dupe_tags.text(local->dupe_list.entries()[0].tag), "LOCAL");

  // No " O=": the packet counts, its origin stays unknown.
  parse("@ Processing 00000001.PKT S=100b D=1:1/1");
  parse("+ E LOCAL 1");
  EXPECT_EQ(day(0).packets, 1u);
  EXPECT_EQ(node("1:1/1")->packet_bytes_to, 100u);
  // One from the first line and one from this: the packet without O= left the origin unknown, so
  // its mail falls to the same node.
  EXPECT_EQ(node("local/unk")->echo_in, 2u);

  parse("@ Processing 00000002.PKT S=200b D=1:1/1 O=2:2/2.ABC");
  parse("+ E REMOTE 5 (Sent=6) (Dupes=0)");
  parse("# Netmail ....... 7");
  parse("% PACK: Sent ....... 8");
  const NodeStats* remote = node("2:2/2.ABC");  // kept as written
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->echo_in, 5u);
  EXPECT_EQ(remote->echo_sent, 6u);
  EXPECT_EQ(remote->net_in, 7u);
  EXPECT_EQ(remote->net_out, 8u);
  // A count of zero duplicates must not leave an entry in the list.
  EXPECT_TRUE(remote->dupe_list.empty());
  EXPECT_EQ(node("local/unk")->echo_in, 2u);

  // A Begin line ends the packet's origin; so does an End line.
  parse("B 01-01-1994 01:00:00");
  parse("+ E AFTER 1");
  EXPECT_EQ(node("local/unk")->echo_in, 3u);
  parse("@ Processing 00000003.PKT S=1b O=2:2/2.ABC");
  parse("E 01-01-1994 01:10:00 (1 sec)");
  parse("+ E AFTER 1");
  EXPECT_EQ(node("local/unk")->echo_in, 4u);
  // Uses the pointer taken above. The lines since then added an area but no address, and none of
  // their echomail went to this node.
  EXPECT_EQ(remote->echo_in, 5u);
}

TEST_F(LogParserTest, PacketLines) {
  parse("B 01-01-1994 00:00:00");
  parse("@ Processing 00000001.PKT S=100b D=1:1/1 O=2:2/2");
  ASSERT_GE(parser_.origin, 0);
  // ".PKT" at the end of the line is not followed by a blank.
  parse_log_line("@ Processing 00000002.PKT\n", &parser_, store_, console_);
  EXPECT_EQ(parser_.origin, -1);
  // The markers are case-sensitive and " S=" must be there as such, so neither this line nor the
  // next counts as a packet.
  parse("@ Processing 00000003.pkt S=100b O=2:2/2");
  parse("@ Processing 00000004.PKT size=100b O=2:2/2");
  // "%s" skips blanks first, so the destination read is "O=", and no
  // origin is left after it.
  parse("@ Processing 00000005.PKT S=100b D= O=");
  // Packets 1 and 5 count, at 100 bytes each.
  EXPECT_EQ(day(0).packets, 2u);
  EXPECT_EQ(day(0).packet_bytes, 200u);
  EXPECT_EQ(node("2:2/2")->packets, 1u);
  EXPECT_EQ(parser_.origin, -1);
  ASSERT_NE(node("O="), nullptr);
  EXPECT_EQ(node("O=")->packet_bytes_to, 100u);
  // These are 1:1/1, 2:2/2 and "O=". A packet with a size but no origin does not bring in
  // "local/unk".
  EXPECT_EQ(store_.nodes.count(), 3);

  // " S=" anywhere in the line, the first one counts.
  parse("@ S=7b from 00000006.PKT S=9b O=3:3/3");
  // The first " S=" wins, 7 and not 9, which takes the day from 200 to 207 bytes.
  EXPECT_EQ(node("3:3/3")->packet_bytes, 7u);
  EXPECT_EQ(day(0).packet_bytes, 207u);
  // " O=" is looked for in the whole line, also before the size.
  parse("@ O=4:4/4 00000007.PKT S=1b");
  EXPECT_EQ(node("4:4/4")->packets, 1u);
  EXPECT_GE(parser_.origin, 0);
  parse("@ Processing 00000008.PKT S= 30b O=\t5:5/5");
  EXPECT_EQ(node("5:5/5")->packet_bytes, 30u);
}

TEST_F(LogParserTest, PacketWithoutSizeCountsForLocalOnly) {
  parse("B 01-01-1994 00:00:00");
  parse("@ Processing 00000001.PKT S=100b D=1:1/1 O=2:2/2");
  // Here " S=" is present but no number follows. Unlike a line without the marker, this counts one
  // packet of no bytes for "local/unk". It adds nothing to the day, and the addresses on the line
  // are not read.
  parse("@ Processing 00000002.PKT S=b D=1:1/1 O=2:2/2");
  EXPECT_EQ(parser_.origin, -1);
  const NodeStats* local = node("local/unk");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->packets, 1u);
  EXPECT_EQ(local->packet_bytes, 0u);
  EXPECT_EQ(day(0).packets, 1u);
  EXPECT_EQ(day(0).packet_bytes, 100u);
  EXPECT_EQ(node("1:1/1")->packet_bytes_to, 100u);
  EXPECT_EQ(node("2:2/2")->packets, 1u);
}

TEST_F(LogParserTest, BundleAndNetmailLines) {
  parse("B 01-01-1994 00:00:00");
  parse_all({"& Unpacking 1.MO1; 512b", "& Unpacking 2.MO1;512b",
             "& Unpacking 3.MO1; many", "& Unpacking 4.MO1 ;  256b",
             "& x; ; 9b"});
  // The number must follow the first "; " directly, blanks aside. Only 512 and 256 do, making 768:
  // "2.MO1;512b" lacks the blank, and in "; ; 9b" the search does not go on to the second marker.
  EXPECT_EQ(day(0).bundles, 2u);
  EXPECT_EQ(day(0).bundle_bytes, 768u);

  parse_all({"# Netmail ....... 3", "# netmail ... 1",
             "# Mail addressed to 1:234/5 ....... 2", "# Netmail: ....... 50",
             "# Netmail 60", "# Netmail .......5", "# Netmail. 4"});
  // 3 + 1 + 2 = 6. The count must follow a dot and a blank, so "Netmail 60" and ".......5" give
  // nothing. "Netmail:" and "Netmail." are different words and do not match.
  EXPECT_EQ(day(0).net_in, 6u);
  parse_all({"% PACK: Sent ....... 2", "% pack: SENT ... 3",
             "% PACK: Received ....... 50", "% PACK Sent ....... 50",
             "% PACK: Sent 60"});
  // 2 + 3 = 5. Both words match in any case, but PACK needs its colon.
  EXPECT_EQ(day(0).net_out, 5u);
}

TEST_F(LogParserTest, LinesWithoutADayAreIgnored) {
  parser_.origin = 0;  // as if a packet had named one
  parse_all({"+ E AREA 5 (Sent=1) (Dupes=1)",
             "@ Processing 1.PKT S=5b D=1:1/1 O=2:2/2", "& Unpacking; 5b",
             "# Netmail ....... 3", "% PACK: Sent ....... 2"});
  EXPECT_EQ(store_.areas.count(), 0);
  EXPECT_EQ(store_.nodes.count(), 0);
  // The packet and bundle lines above would each have changed the origin had they been read. It
  // has to go back to -1 before a day is known, because the store holds no node at index 0.
  EXPECT_EQ(parser_.origin, 0);

  // Totals, Begin and End lines work without a day before them.
  parser_.origin = -1;
  // The kind is remembered although no day is known yet. The End line then brings its own date,
  // and the 30 seconds land in toss_time.
  parse("* Totals (EMail=1) (Sent=0)");
  parse("E 01-01-1994 00:10:00 (30 sec)");
  ASSERT_EQ(store_.dates.count(), 1);
  EXPECT_EQ(day(0).toss_time, 30u);
  EXPECT_EQ(day(0).runs, 1u);
}

TEST_F(LogParserTest, TagsAreUpperCasedAndDupesListed) {
  parse("B 01-01-1994 00:00:00");
  parse("@ Processing 1.PKT S=5b O=2:2/2");
  parse_all({"+ E fido.general 1 (Sent=0) (Dupes=2)",
             "+ E Fido.General 2 (Sent=0) (Dupes=3)",
             "+ E OTHER 1 (Sent=0) (Dupes=0)",
             "+ E b\xe4r 1 (Sent=0) (Dupes=1)",
             "+ E FIDO.GENERAL 4 (Sent=0) (Dupes=0)"});
  // The three spellings of FIDO.GENERAL share one entry, with 1 + 2 + 4 = 7 messages and 2 + 3 = 5
  // duplicates. The byte \xe4 is not ASCII and keeps its value.
  ASSERT_EQ(store_.areas.count(), 3);
  EXPECT_EQ(area("FIDO.GENERAL")->echo_in, 7u);
  EXPECT_EQ(area("FIDO.GENERAL")->dupes, 5u);
  EXPECT_NE(area("B\xe4R"), nullptr);
  const auto& dupes = node("2:2/2")->dupe_list.entries();
  // Entries stand in the order their tags first had duplicates. OTHER had none and is missing from
  // the list.
  ASSERT_EQ(dupes.size(), 2u);
  EXPECT_EQ(store_.dupe_tags.text(dupes[0].tag), "FIDO.GENERAL");
  EXPECT_EQ(dupes[0].dupes, 5u);
  EXPECT_EQ(store_.dupe_tags.text(dupes[1].tag), "B\xe4R");
}

TEST_F(LogParserTest, DailySlotsStopAtForty) {
  // Makes day indices 0 to 40, one more than daily_in has slots. Dates are plain text here, so a
  // 41st of January is accepted.
  for (int d = 1; d <= 41; ++d) {
    parse(format("B 1994-01-%02d 00:00:00", d));
  }
  parse("+ E AREA 5");
  const AreaStats* a = area("AREA");
  EXPECT_EQ(a->echo_in, 5u);
  // The mail fell on day index 40, past the last slot 39: the area's total grows, but no slot may
  // be written.
  for (uint32_t slot : a->daily_in) EXPECT_EQ(slot, 0u);
  // Names a known date again, which moves the parser back to index 39, the last day that has a
  // slot.
  parse("B 1994-01-40 00:00:00");
  parse("+ E AREA 3");
  EXPECT_EQ(a->daily_in[39], 3u);
  EXPECT_EQ(a->echo_in, 8u);
  EXPECT_EQ(day(40).echo_in, 5u);
}

TEST_F(LogParserTest, LongWordsAreKeptWhole) {
  // Tags and addresses have no length limit, unlike dates, which are cut to ten characters.
  const std::string tag(300, 'T');
  const std::string address = "1:1/" + std::string(290, '9');
  parse("B 01-01-1994 00:00:00");
  parse("@ Processing 1.PKT S=5b O=" + address);
  parse("+ E " + tag + " ..... 2");
  ASSERT_NE(area(tag), nullptr);
  EXPECT_EQ(area(tag)->echo_in, 2u);
  ASSERT_NE(node(address), nullptr);
  EXPECT_EQ(node(address)->echo_in, 2u);
}

// Words of every length against a plain reference, with each kind of blank
// and bytes that only look like blanks, so that word-at-a-time scanning
// finds the same boundaries.
TEST(NextWordTest, MatchesAPlainScan) {
  const std::string blanks = " \t\n\v\f\r";
  // Picked to sit next to the blanks: \x08 and \x0e on either side of tab to carriage return, \x1f
  // and ! around the space, and \xa0, which is a space with its top bit set.
  const std::string others =
      std::string("ab\x01\x08\x0e\x1f!\x7f\x80\xa0\xff", 11);
  // Up to two leading blanks shift where the word starts, and lengths up to 25 carry it past 8, 16
  // and 24 bytes.
  for (size_t lead = 0; lead < 3; ++lead) {
    for (size_t len = 1; len < 26; ++len) {
      for (char blank : blanks) {
        std::string word;
        // 7 and 11 share no factor, so eleven steps in a row use each byte once. Adding len varies
        // which byte begins and ends the word.
        for (size_t i = 0; i < len; ++i) word += others[(i * 7 + len) % 11];
        std::string text =
            std::string(lead, blank) + word + blank + blank + "rest  ";
        std::string_view got;
        std::string_view rest = next_word(text, &got);
        ASSERT_EQ(got, word) << lead << " " << len << " " << int(blank);
        // The blanks between the words are skipped, but those at the end of the rest are kept.
        EXPECT_EQ(rest, "rest  ");
        // At the very end of the text.
        std::string tail = std::string(lead, blank) + word;
        // No blank ends the word here, so the scan has to stop at the end of the view.
        rest = next_word(tail, &got);
        EXPECT_EQ(got, word);
        EXPECT_EQ(rest, "");
      }
    }
  }
  // Starts out filled, to show that text without a word empties it instead of leaving the old
  // value.
  std::string_view word = "x";
  EXPECT_EQ(next_word(" \t ", &word), "");
  EXPECT_EQ(word, "");
  EXPECT_EQ(next_word("", &word), "");
  EXPECT_EQ(word, "");
}

TEST_F(LogParserTest, TagsOfEveryLengthUpperCaseOnlyAscii) {
  parse("B 01-01-1994 00:00:00");
  // Holds ` and { beside the lower-case range, @ and [ beside the upper-case one, and two bytes
  // above ASCII, so a range that is off by one would change a character it should not.
  const std::string letters = "aZ.b_\xe4\xc4z9A{`@[";
  for (size_t len = 1; len < 26; ++len) {
    std::string tag;
    for (size_t i = 0; i < len; ++i) tag += letters[(i * 5 + len) % 14];
    parse("+ E " + tag + " 1");
    // The parser upper-cases with copy_upper into a buffer it reuses. Looking the tag up as
    // to_upper writes it checks that the two agree at each length, with nothing left over from the
    // shorter tag before.
    const AreaStats* a = area(to_upper(tag));
    ASSERT_NE(a, nullptr) << tag;
    EXPECT_EQ(a->name, to_upper(tag));
  }
}

}  // namespace
}  // namespace rendo
