/*
 * Writes small history texts to files, reads them back through the reader's public functions and
 * compares store, console text and ledger with values worked out by hand. In many cases the text
 * goes through the fixture's read() into H.DAT and then into store_, and date() and area() fetch
 * what arrived there. Reading adds to whatever a store already holds, so tests that loop over
 * tables of texts take a new Store where they compare sums. Records under a version-1 header, or
 * under none, count at once. Those under a version-2 header need an end record.
 */
#include "history/history_reader.h"

#include <gtest/gtest.h>

#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::expect_exit;
using testing::make_dir;
using testing::on_console;
using testing::ScratchDir;
using testing::write_file;

// The second field is the block version. With 1 nothing is held back, so these blocks need no "9"
// line to count.
constexpr const char* kHeader = "0,1,1994-01-05,Rendo v1.0\n";

// A date record whose sixteen numbers are first, last, then `base`,
// base + 1, ... for the fourteen counters.
std::string date_record(const std::string& date, uint32_t first, uint32_t last,
                        uint32_t base) {
  // date_record("1994-01-01", 100, 200, 1) gives "1,1994-01-01,100,200,1,2,...,14". Neighbouring
  // counters differ, so two fields read in swapped order would show.
  std::string line = format("1,%s,%u,%u", date.c_str(), first, last);
  for (uint32_t i = 0; i < 14; ++i) line += format(",%u", base + i);
  return line + "\n";
}

// Lists the counters in the order a date record carries them, so that element i can be compared
// with base + i. A change to the record's field order has to be made here too.
std::vector<uint32_t> counters(const DateStats& d) {
  return {d.echo_in,      d.echo_sent, d.dupes,     d.bundle_bytes,  d.bundles,
          d.packet_bytes, d.packets,   d.run_time,  d.runs,          d.net_in,
          d.net_out,      d.toss_time, d.scan_time, d.toss_scan_time};
}

std::vector<uint32_t> counting_from(uint32_t base, size_t n = 14) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(base + i);
  return v;
}

// Copies the first n day slots, indexed by store date and not by position in a block. n may not
// exceed the length of daily_in, as the iterator arithmetic has no bound of its own.
std::vector<uint32_t> slots(const AreaStats& a, int n) {
  return std::vector<uint32_t>(a.daily_in.begin(), a.daily_in.begin() + n);
}

class HistoryReaderTest : public ::testing::Test {
 protected:
  void read(const std::string& text) {
    write_file("H.DAT", text);
    read_history_file(store_, "H.DAT", console_);
  }
  // Finds the day by its text, because its index depends on what the store held before the
  // reading.
  DateStats& date(const char* text) {
    const int i = store_.dates.find(text);
    EXPECT_GE(i, 0) << text;
    return store_.dates[i];
  }
  AreaStats& area(const char* tag) {
    const int i = store_.areas.find(tag);
    EXPECT_GE(i, 0) << tag;
    return store_.areas[i];
  }

  ScratchDir dir_;
  Console console_;
  Store store_;
};

// The older day takes index 0, so the first block's dates map to 1 and 2 and the second's to 2 and
// 3. The numbers 1,2 and 4,8 therefore meet on index 2, as 2 + 4 = 6, while the area's own total
// is 3 + 12 = 15.
TEST_F(HistoryReaderTest, BlocksOfDifferentDaysPutPerDateNumbersOnTheirDays) {
  store_.dates.add("1993-12-31");  // the store numbers the days differently
  read(std::string("\n") + kHeader + date_record("1994-01-01", 100, 200, 1) +
       date_record("1994-01-02", 100, 200, 2) + "3,FIDO.A,3,0,0,1,2\n" + "\n" +
       kHeader + date_record("1994-01-02", 100, 200, 4) +
       date_record("1994-01-03", 100, 200, 8) + "3,FIDO.A,12,0,0,4,8\n");

  ASSERT_EQ(store_.dates.count(), 4);
  EXPECT_EQ(store_.dates[1].date, "1994-01-01");
  EXPECT_EQ(store_.dates[2].date, "1994-01-02");
  EXPECT_EQ(store_.dates[3].date, "1994-01-03");
  EXPECT_EQ(store_.dates[1].echo_in, 1u);
  EXPECT_EQ(store_.dates[2].echo_in, 6u);
  EXPECT_EQ(store_.dates[3].echo_in, 8u);
  EXPECT_EQ(area("FIDO.A").echo_in, 15u);
  EXPECT_EQ(slots(area("FIDO.A"), 5), (std::vector<uint32_t>{0, 1, 6, 8, 0}));
  // 1994-01-02 stands in both blocks but is announced once, when it is added to the store.
  EXPECT_EQ(console_.captured(), "collecting data from history file (" +
                                     on_console("H.DAT") +
                                     ")\n"
                                     "  processing 1994-01-01\n"
                                     "  processing 1994-01-02\n"
                                     "  processing 1994-01-03\n");
}

TEST_F(HistoryReaderTest, SameDayInTwoBlocksAddsUpAndWidensItsTimes) {
  // 99999 as first time and 0 as last time can neither lower the minimum nor raise the maximum, so
  // the last two records leave 1800 and 7200 alone. Their missing counters read as 0.
  read(std::string("\n") + kHeader + date_record("1994-01-01", 3600, 7200, 1) +
       "\n" + kHeader + date_record("1994-01-01", 1800, 5400, 100) + "\n" +
       kHeader + "1,1994-01-01,99999,0\n" +
       // a longer date word is its first ten characters
       "1,1994-01-01 later,99999,0\n");
  ASSERT_EQ(store_.dates.count(), 1);
  const DateStats& d = store_.dates[0];
  EXPECT_EQ(d.first_time, 1800u);
  EXPECT_EQ(d.last_time, 7200u);
  std::vector<uint32_t> sums;
  // Counter i is (1 + i) + (100 + i), which runs 101, 103, up to 127.
  for (uint32_t i = 0; i < 14; ++i) sums.push_back(1 + i + 100 + i);
  EXPECT_EQ(counters(d), sums);
}

TEST_F(HistoryReaderTest, MissingTrailingNumbersAddNothing) {
  // The second record has its two times and eight ones. The remaining six counters read as 0, so
  // only the first eight totals rise by one.
  read(date_record("1994-01-01", 3600, 7200, 1) +
       "1,1994-01-01,60,9000,1,1,1,1,1,1,1,1\n");
  const DateStats& d = date("1994-01-01");
  EXPECT_EQ(d.first_time, 60u);
  EXPECT_EQ(d.last_time, 9000u);
  std::vector<uint32_t> expected = counting_from(1);
  for (int i = 0; i < 8; ++i) ++expected[i];
  EXPECT_EQ(counters(d), expected);
}

// Digits accumulate modulo 2^32: 99999999999 less 23 times 4294967296 leaves 1215752191. A minus
// sign negates in the same arithmetic, so -1 becomes 4294967295. Reading stops at the first
// character that is no digit, and a field without digits is 0.
TEST_F(HistoryReaderTest, NumberFields) {
  const struct {
    const char* field;
    uint32_t value;
  } cases[] = {
      {"4294967295", 4294967295u},
      {"4294967296", 0},
      {"4294967297", 1},
      {"99999999999", 1215752191u},
      {"-1", 4294967295u},
      {"-0", 0},
      {"+7", 7},
      {" \t 42", 42},
      {"42abc", 42},
      {"\r42", 0},  // only spaces and tabs are skipped
      {"\v42", 0},
      {"\f42", 0},
      {"- 5", 0},
      {"--5", 0},
      {"abc", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    // A store kept across cases would add each value to the one before.
    Store store;
    // The 5 behind the tested field shows that the rest of an odd field is skipped up to its comma
    // and does not shift the next number.
    write_file("H.DAT", std::string("3,FIDO.A,") + c.field + ",5\n");
    read_history_file(store, "H.DAT", console_);
    ASSERT_EQ(store.areas.count(), 1);
    EXPECT_EQ(store.areas[0].echo_in, c.value) << '"' << c.field << '"';
    EXPECT_EQ(store.areas[0].echo_sent, 5u) << '"' << c.field << '"';
  }
}

TEST_F(HistoryReaderTest, LinesThatAreNotRecordsChangeNothing) {
  // The "4" line gets past the first switch, since log records are known there, and is dropped in
  // record() because no version-2 block is open. The "9" finds no held block to release. A leading
  // space or comma is itself the first character, so those lines are no records either.
  read(
      "\n"
      "4,1994-01-01,1\n"
      "9\n"
      "X,FIDO.A,1\n"
      " 1,1994-01-01,5\n"
      "Rendo v1.0\n"
      ",3,FIDO.A\n");
  EXPECT_EQ(store_.dates.count(), 0);
  EXPECT_EQ(store_.nodes.count(), 0);
  EXPECT_EQ(store_.areas.count(), 0);
  EXPECT_EQ(console_.captured(), "collecting data from history file (" +
                                     on_console("H.DAT") + ")\n");
}

TEST_F(HistoryReaderTest, OnlyTheFirstCharacterOfTheTypeFieldCounts) {
  // The numbers after the date are first time 5, last time 6 and echo_in 7.
  read("1x,1994-01-01,5,6,7\n3junk,FIDO.A,2\n");
  EXPECT_EQ(date("1994-01-01").echo_in, 7u);
  EXPECT_EQ(area("FIDO.A").echo_in, 2u);
}

TEST_F(HistoryReaderTest, PerDateNumbersBeyondTheBlocksDatesAreDropped) {
  store_.dates.add("1993-12-30");
  store_.dates.add("1993-12-31");
  // The block's two dates have store indexes 2 and 3 and take 1 and 2. Position 2 has no date in
  // the block, which ends the loop before 3 and 4 are stored.
  read(std::string(kHeader) + date_record("1994-01-01", 0, 0, 0) +
       date_record("1994-01-02", 0, 0, 0) + "3,FIDO.A,10,0,0,1,2,3,4\n");
  EXPECT_EQ(slots(area("FIDO.A"), 5), (std::vector<uint32_t>{0, 0, 1, 2, 0}));
}

TEST_F(HistoryReaderTest, AreaRecordBeforeAnyDateOfTheFileFillsNoSlot) {
  // The first record meets an empty date map, so both nines are dropped, yet its total of 5 still
  // counts: 5 + 1 = 6.
  read("3,FIDO.A,5,0,0,9,9\n\n" + std::string(kHeader) +
       date_record("1994-01-01", 0, 0, 0) + "3,FIDO.A,1,0,0,1\n");
  EXPECT_EQ(area("FIDO.A").echo_in, 6u);
  EXPECT_EQ(slots(area("FIDO.A"), 2), (std::vector<uint32_t>{1, 0}));
}

TEST_F(HistoryReaderTest, DayWithoutSlotDropsThatNumberAndTheRest) {
  // The days 00 to 39 are only keys, not calendar dates. They fill store indexes 0 to 39, which
  // are all the slots there are.
  for (int i = 0; i < 40; ++i) store_.dates.add(format("1993-11-%02d", i));
  // 1994-01-01 becomes the 41st day: it has no slot.
  read(std::string(kHeader) + date_record("1994-01-01", 0, 0, 0) +
       date_record("1993-11-00", 0, 0, 0) + "3,FIDO.A,0,0,0,5,6\n" + kHeader +
       date_record("1993-11-00", 0, 0, 0) + date_record("1994-01-01", 0, 0, 0) +
       date_record("1993-11-01", 0, 0, 0) + "3,FIDO.B,0,0,0,7,8,9\n");
  // The first number belongs to index 40, and from there on nothing goes to a slot. The 6 is
  // dropped too, although its day has index 0.
  EXPECT_EQ(slots(area("FIDO.A"), 40), std::vector<uint32_t>(40, 0));
  std::vector<uint32_t> b(40, 0);
  // 7 lands in slot 0 before the slotless day is reached. 8 and 9 come at and after it and are
  // dropped.
  b[0] = 7;
  EXPECT_EQ(slots(area("FIDO.B"), 40), b);
}

// A BlockDays sees every number the store drops for want of a slot, and
// the store is filled as without it.
TEST_F(HistoryReaderTest, BlockDaysSeeEveryBlocksPerDateNumbers) {
  // Both callbacks append to one string, so the comparison checks the order of the calls as well
  // as their arguments: a block's dates must be announced before its area numbers.
  struct Seen : BlockDays {
    void date_in_block(int date, int position) override {
      text += format("d%d@%d ", date, position);
    }
    void area_day(int area, int date, uint32_t count) override {
      text += format("a%d:d%d=%u ", area, date, count);
    }
    std::string text;
  } seen;
  for (int i = 0; i < 40; ++i) store_.dates.add(format("1993-11-%02d", i));
  write_file("H.DAT",
             std::string(kHeader) + date_record("1994-01-01", 0, 0, 0) +
                 date_record("1993-11-00", 0, 0, 0) +
                 "3,FIDO.A,0,0,0,5,6,99\n" + kHeader +
                 date_record("1993-11-01", 0, 0, 0) +
                 date_record("1994-01-01", 0, 0, 0) + "3,FIDO.B,0,0,0,7,8\n");
  read_history_file(store_, "H.DAT", console_, Unopenable::kPassOver, &seen);
  // The 99 has no third date in its block to belong to, so it is not reported at all, unlike 5 and
  // 8, which merely lack a slot.
  EXPECT_EQ(seen.text,
            "d40@0 d0@1 a0:d40=5 a0:d0=6 d1@0 d40@1 a1:d1=7 a1:d40=8 ");
  // The 6 for index 0 was reported above but stays out of the store, because the slotless day came
  // before it in the block.
  EXPECT_EQ(slots(area("FIDO.A"), 2), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(slots(area("FIDO.B"), 2), (std::vector<uint32_t>{0, 7}));
}

TEST_F(HistoryReaderTest, AddressRecordsWithDupePairs) {
  // The ten sums are 1 + 1 to 10 + 1, hence 2 to 11. FIDO.A gets 3 + 2 = 5 and keeps the place it
  // took in the first record. The third record ends within its numbers, so it adds zeros and no
  // pairs.
  read(
      "2,1:2/3,1,2,3,4,5,6,7,8,9,10,FIDO.B,4,FIDO.A,3\n"
      "2,1:2/3,1,1,1,1,1,1,1,1,1,1,FIDO.A,2,fido.b,1,FIDO.C\n"
      "2,1:2/3,0,0,0\n");
  ASSERT_EQ(store_.nodes.count(), 1);
  const NodeStats& n = store_.nodes[0];
  EXPECT_EQ(n.address, "1:2/3");
  EXPECT_EQ(
      (std::vector<uint32_t>{n.echo_in, n.echo_sent, n.dupes, n.reserved_1,
                             n.reserved_2, n.packet_bytes, n.packets,
                             n.packet_bytes_to, n.net_in, n.net_out}),
      counting_from(2, 10));
  // Tags compare exactly; a tag without a count is entered with 0.
  const auto& list = n.dupe_list.entries();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(store_.dupe_tags.text(list[0].tag), "FIDO.B");
  EXPECT_EQ(list[0].dupes, 4u);
  EXPECT_EQ(store_.dupe_tags.text(list[1].tag), "FIDO.A");
  EXPECT_EQ(list[1].dupes, 5u);
  EXPECT_EQ(store_.dupe_tags.text(list[2].tag), "fido.b");
  EXPECT_EQ(list[2].dupes, 1u);
  EXPECT_EQ(store_.dupe_tags.text(list[3].tag), "FIDO.C");
  EXPECT_EQ(list[3].dupes, 0u);
}

TEST_F(HistoryReaderTest, LongLinesAndKeysAreReadWhole) {
  std::string tag(300, 'T');
  std::string line = "2,1:2/3,0,0,0,0,0,0,0,0,0,0";
  // Each pair adds 17 characters, which makes the line about 34,000 long.
  for (int i = 0; i < 2000; ++i) line += format(",ECHO.AREA.%04d,1", i);
  read(line + "\n3," + tag + ",1\n2," + tag + "\n1," + tag + "\n");
  ASSERT_EQ(store_.nodes.count(), 2);
  const auto& list = store_.nodes[0].dupe_list.entries();
  ASSERT_EQ(list.size(), 2000u);
  EXPECT_EQ(store_.dupe_tags.text(list[1999].tag), "ECHO.AREA.1999");
  EXPECT_EQ(list[1999].dupes, 1u);
  ASSERT_EQ(store_.areas.count(), 1);
  EXPECT_EQ(store_.areas[0].name, tag);
  EXPECT_EQ(store_.nodes[1].address, tag);
  // Only the date key is cut, to ten characters; the area name and the address keep all 300.
  EXPECT_EQ(store_.dates[0].date, "TTTTTTTTTT");
}

TEST_F(HistoryReaderTest, DosLineEndsReadAsLineEnds) {
  // The literal is split after \x1a because a hex escape takes in as many hex digits as follow,
  // and the 3 would become part of it. The record behind that byte must not count, so the area
  // total stays 1.
  read(
      "\r\n0,1,1994-01-05,Rendo v1.0\r\n1,1994-01-01,1,2,3\r\n"
      "2,1:2/3,1,0,0,0,0,0,0,0,0,0,FIDO.A\r\n3,FIDO.A,1,0,0,4\r\n\x1a"
      "3,FIDO.A,1000\n");
  EXPECT_EQ(date("1994-01-01").echo_in, 3u);
  EXPECT_EQ(store_.dupe_tags.text(store_.nodes[0].dupe_list.entries()[0].tag),
            "FIDO.A");
  EXPECT_EQ(area("FIDO.A").echo_in, 1u);
  EXPECT_EQ(area("FIDO.A").daily_in[0], 4u);
}

TEST_F(HistoryReaderTest, EveryMatchingFileIsReadAndUnreadableOnesSkipped) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "a name holding '\\' is a directory and a name on Windows";
  }
  make_dir("sub");
  // The backslash in this name is a path separator to the program, so the
  // entry is found by the search but cannot be opened.
  write_file("sub/A\\BAD.DAT", date_record("1994-01-09", 0, 0, 0));
  // H1 gives 1 and H2 gives 2 to the same day, making 3. The 50 at the top of H2 would reach that
  // day's slot if the date map of H1 were carried over.
  write_file("sub/H1.DAT", std::string(kHeader) +
                               date_record("1994-01-01", 0, 0, 1) +
                               "3,FIDO.A,1,0,0,1\n");
  // Each file starts with an empty date map.
  write_file("sub/H2.DAT", "3,FIDO.A,1,0,0,50\n" + std::string(kHeader) +
                               date_record("1994-01-01", 0, 0, 2) +
                               "3,FIDO.A,1,0,0,2\n");
  write_file("sub/OTHER.TXT", date_record("1994-01-08", 0, 0, 0));
  // The lower-case pattern has to match the upper-case names.
  read_history_files(store_, "sub/*.dat", console_);
  EXPECT_EQ(console_.captured(),
            "can't open history file (sub/A\\BAD.DAT) for read.\n"
            "collecting data from history file (sub/H1.DAT)\n"
            "  processing 1994-01-01\n"
            "collecting data from history file (sub/H2.DAT)\n");
  ASSERT_EQ(store_.dates.count(), 1);
  EXPECT_EQ(store_.dates[0].echo_in, 3u);
  EXPECT_EQ(area("FIDO.A").echo_in, 3u);
  EXPECT_EQ(area("FIDO.A").daily_in[0], 3u);
}

TEST_F(HistoryReaderTest, PatternWithoutMatchEndsTheProgram) {
  // Gives the directory a file, so the failure comes from the pattern and not from an empty
  // directory.
  write_file("RENDO.DAT", "");
  expect_exit(1, [&] { read_history_files(store_, "NoHist*.DAT", console_); });
  EXPECT_EQ(console_.captured(), "cannot locate history filename matching (" +
                                     on_console("NoHist*.DAT") + ")\n");
}

TEST_F(HistoryReaderTest, FileThatCannotBeOpenedIsReported) {
  // The default is to pass the file over, so the call returns after its message where kEndRun
  // would end the program.
  read_history_file(store_, "Missing.DAT", console_);
  EXPECT_EQ(console_.captured(), "can't open history file (" +
                                     on_console("Missing.DAT") +
                                     ") for read.\n");
}

// What the ledger would write of the log records read.
std::string ledger_records(const Store& store) {
  std::string out;
  // Yields records taken in while reading a history in full, but not those loaded merely as known.
  store.ledger.append_block_records(&out, "\n");
  return out;
}

// Version 2 makes the reader hold the records that follow until a "9" line arrives.
constexpr const char* kV2 = "0,2,1994-01-05,Rendo v1.0\n";
constexpr const char* kLogRecord =
    "4,12,0123456789abcdef,0123456789abcdef,1994-01-01,vorn.log\n";

// A version-2 block counts once its end record comes; one cut short before
// it, by the next header or the end of the file, is passed over whole, its
// log records too. Log and end records mean nothing in a version-1 block.
TEST_F(HistoryReaderTest, VersionTwoBlockCountsOnlyWithItsEnd) {
  const std::string day = date_record("1994-01-01", 100, 200, 1);
  const std::string other_day = date_record("1994-01-02", 100, 200, 20);
  const std::string passing = "history file (" + testing::on_console("H.DAT") +
                              "): passing over a block cut short\n";
  const struct {
    const char* what;
    std::string text;
    int echo_in;  // of 1994-01-01, -1 when it is not there
    bool other_day, record, passed_over;
  } cases[] = {
      {"whole", std::string("\n") + kV2 + day + kLogRecord + "9\n", 1, false,
       true, false},
      {"cut short at the end", std::string("\n") + kV2 + day + kLogRecord, -1,
       false, false, true},
      {"cut short by the next block",
       std::string("\n") + kV2 + day + kLogRecord + "\n" + kV2 + other_day +
           "9\n",
       -1, true, false, true},
      {"two whole blocks, DOS line ends",
       std::string("\r\n") + kV2 + day + "9\r\n\r\n" + kV2 + day + "9\r\n", 2,
       false, false, false},
      {"version 1 with log and end records",
       std::string("\n") + kHeader + day + kLogRecord + "9\n" + other_day, 1,
       true, false, false},
      {"records after the end record count at once",
       std::string("\n") + kV2 + "9\n" + day, 1, false, false, false},
      {"an end record alone", "9\n" + day, 1, false, false, false},
  };
  // Each case has its own console, since captured text from an earlier case could supply the
  // message looked for.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    Store store;
    write_file("H.DAT", c.text);
    read_history_file(store, "H.DAT", console);
    const int i = store.dates.find("1994-01-01");
    EXPECT_EQ(i < 0 ? -1 : static_cast<int>(store.dates[i].echo_in), c.echo_in);
    EXPECT_EQ(store.dates.find("1994-01-02") >= 0, c.other_day);
    // A log record from a completed block must come back out character for character.
    EXPECT_EQ(ledger_records(store), c.record ? kLogRecord : "");
    const std::string& said = console.captured();
    EXPECT_EQ(said.find(passing) != std::string::npos, c.passed_over) << said;
  }
}

// The history -l appends to gives its log records alone, silently, those
// of blocks cut short not at all, and only a regular file does.
TEST_F(HistoryReaderTest, LedgerOfTheHistoryAppendedTo) {
  const std::string log = "012345678901";
  // Makes a log record for the first `bytes` bytes of the log, with the same hash in both hash
  // fields.
  auto record = [&](size_t bytes) {
    const std::string hash = format(
        "%016llx", static_cast<unsigned long long>(
                       ledger_hash(std::string_view(log).substr(0, bytes))));
    return "4," + std::to_string(bytes) + "," + hash + "," + hash +
           ",1994-01-01,vorn.log\n";
  };
  // The 12-byte record is in a finished block. The 6-byte one has no end record after it and is
  // discarded at the end of the file.
  write_file("H.DAT", std::string("\n") + kV2 +
                          date_record("1994-01-01", 100, 200, 1) + record(12) +
                          "9\n\n" + kV2 + record(6));
  read_history_ledger(store_, "h.dat", console_);
  EXPECT_EQ(console_.captured(), "");
  EXPECT_EQ(store_.dates.count(), 0);
  // Known for the lookups, but not copied into this run's block.
  EXPECT_EQ(ledger_records(store_), "");
  write_file("VORN.LOG", log);
  InputFile file;
  ASSERT_TRUE(file.open("VORN.LOG"));
  EXPECT_EQ(store_.ledger.look_up(file, 12).counted, 12u);

  Store missing;
  // Neither name is a regular file, so the function returns before it tries to open anything.
  read_history_ledger(missing, "NONE.DAT", console_);
  ASSERT_TRUE(make_dir("DIR.DAT"));
  read_history_ledger(missing, "DIR.DAT", console_);
  EXPECT_EQ(console_.captured(), "");
}

// Where the last block begins when it was cut short: the cut takes its
// empty line too.
TEST_F(HistoryReaderTest, WhereABlockCutShortBegins) {
  // This is 1 + 26 + 2 = 29 bytes, so a following empty line begins at offset 29 and the header
  // after it at 30.
  const std::string whole = std::string("\n") + kV2 + "9\n";
  const struct {
    std::string text;
    // Only the empty line directly before the header belongs to the block: with two of them the
    // start is 30, not 29. A version-1 block is never held, so it cannot be found cut short.
    uint64_t start;
  } cases[] = {
      {whole + "\n" + kV2 + "1,19", whole.size()},
      {whole + kV2 + "1,19", whole.size()},
      {whole + "\r\n" + kV2, whole.size()},
      {whole + "\n\n" + kV2, whole.size() + 1},
      {whole, UINT64_MAX},
      {whole + "\n" + kHeader + "1,19", UINT64_MAX},
      {"", UINT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("H.DAT", c.text);
    EXPECT_EQ(cut_short_block_start("H.DAT", console_), c.start);
  }
  EXPECT_EQ(cut_short_block_start("NONE.DAT", console_), UINT64_MAX);
}

}  // namespace
}  // namespace rendo
