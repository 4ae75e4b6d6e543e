#include "history/history_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files.h"
#include "testing/store_fill.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::find_or_add_area;
using testing::find_or_add_date;
using testing::find_or_add_node;

using testing::native_line_ends;
using testing::on_console;
using testing::read_file;
using testing::read_text_output;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

constexpr LocalTime kDay{1991, 3, 18};

// The fields of `line` after the `skip` leading ones.
size_t fields_after(const std::string& line, size_t skip) {
  // A line has one field more than it has commas. The subtraction is unsigned, so the line must
  // hold at least `skip` fields.
  size_t fields = 1;
  for (char c : line) fields += c == ',';
  return fields - skip;
}

// The lines of a block as written, each ended by the text line end.
std::vector<std::string> lines_of(const std::string& text) {
  // Text after the last line end is dropped. For a block, element 0 is the empty line and element
  // 1 the header.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(kTextLineEnd, start)) != std::string::npos;
       start = end + kTextLineEnd.size()) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(HistoryBlock, EmptyStoreStillWritesEmptyLineHeaderAndEnd) {
  Console console;
  Store store;
  EXPECT_EQ(format_history_block(store, kDay),
            native_line_ends("\n0,2,1991-03-18,Rendo v1.0\n9\n"));
}

TEST(HistoryBlock, HeaderDateAlwaysHasFourDigitYear) {
  Console console;
  Store store;
  const struct {
    LocalTime day;
    const char* header;
  } cases[] = {
      {{999, 1, 2}, "0,2,0999-01-02,Rendo v1.0"},
      {{2024, 12, 31}, "0,2,2024-12-31,Rendo v1.0"},
      {{2100, 2, 28}, "0,2,2100-02-28,Rendo v1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_of(format_history_block(store, c.day))[1], c.header);
  }
}

TEST(HistoryBlock, RecordsInTableOrderWithDupePairs) {
  Console console;
  Store store;
  DateStats& d = find_or_add_date(store, "1994-01-01");
  uint32_t value = 1;
  for (uint32_t* field :
       {&d.first_time, &d.last_time, &d.echo_in, &d.echo_sent, &d.dupes,
        &d.bundle_bytes, &d.bundles, &d.packet_bytes, &d.packets, &d.run_time,
        &d.runs, &d.net_in, &d.net_out, &d.toss_time, &d.scan_time}) {
    *field = value++;
  }
  d.toss_scan_time = 4294967295u;
  find_or_add_date(store, "1994-01-02");  // no time seen: 99999

  NodeStats& n = find_or_add_node(store, "2:250/1");
  value = 1;
  for (uint32_t* field : {&n.echo_in, &n.echo_sent, &n.dupes, &n.reserved_1,
                          &n.reserved_2, &n.packet_bytes, &n.packets,
                          &n.packet_bytes_to, &n.net_in, &n.net_out}) {
    *field = value++;
  }
  add_dupe(store, store.nodes.find("2:250/1"), 4, "FIDO.B");
  add_dupe(store, store.nodes.find("2:250/1"), 3, "FIDO.A");
  find_or_add_node(store, "local/unk");

  AreaStats& a = find_or_add_area(store, "FIDO.A");
  a.echo_in = 7;
  a.echo_sent = 8;
  a.dupes = 9;
  a.dist = 3;  // comes from the areas file on every run, never stored
  a.daily_in[0] = 5;
  a.daily_in[1] = 6;
  a.daily_in[2] = 99;  // no third date: not written

  EXPECT_EQ(format_history_block(store, kDay),
            native_line_ends(
                "\n"
                "0,2,1991-03-18,Rendo v1.0\n"
                "1,1994-01-01,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,4294967295\n"
                "1,1994-01-02,99999,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                "2,2:250/1,1,2,3,4,5,6,7,8,9,10,FIDO.B,4,FIDO.A,3\n"
                "2,local/unk,0,0,0,0,0,0,0,0,0,0\n"
                "3,FIDO.A,7,8,9,5,6\n"
                "9\n"));
}

// The records of the histories read come as they stood, then one for each
// log counted, whose day is the text its date has once the days are
// normalised.
TEST(HistoryBlock, LogRecordsAfterTheAreasThenTheEnd) {
  ScratchDir dir;
  Console console;
  Store store;
  const std::string read_line =
      "4,17,0123456789abcdef,FEDCBA9876543210,1993-12-30,old.log";
  store.ledger.add_read(read_line);
  store.ledger.add_read("4,malformed but kept");
  write_file("A.LOG", "0123456789");
  write_file("B.LOG", "abc");
  InputFile a, b;
  ASSERT_TRUE(a.open("A.LOG"));
  ASSERT_TRUE(b.open("B.LOG"));
  const int day = store.dates.add("12-31-1993");
  store.ledger.add_counted("a.log", a, 10, store.ledger.look_up(a, 10),
                           &store.dates[day]);
  LogStanding carried = store.ledger.look_up(b, 3);
  carried.day = "1993-12-29";
  store.ledger.add_counted("b\nc.log", b, 3, carried, nullptr);
  normalise_dates(store);

  EXPECT_EQ(
      lines_of(format_history_block(store, kDay)),
      (std::vector<std::string>{
          "", "0,2,1991-03-18,Rendo v1.0",
          "1,1993-12-31,99999,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", read_line,
          "4,malformed but kept",
          format("4,10,%016llx,%016llx,1993-12-31,a.log",
                 static_cast<unsigned long long>(ledger_hash("0123456789")),
                 static_cast<unsigned long long>(ledger_hash("0123456789"))),
          // A name cannot end its line.
          format("4,3,%016llx,%016llx,1993-12-29,b?c.log",
                 static_cast<unsigned long long>(ledger_hash("abc")),
                 static_cast<unsigned long long>(ledger_hash("abc"))),
          "9"}));
}

TEST(HistoryBlock, AreaRecordsCarryAtMostFortyPerDateNumbers) {
  for (int dates : {0, 3, 40, 45}) {
    Console console;
    Store store;
    for (int i = 0; i < dates; ++i) {
      store.dates.add(format("1994-%02d-%02d", 1 + i / 28, 1 + i % 28));
    }
    AreaStats& area = find_or_add_area(store, "FIDO.A");
    area.daily_in.fill(1);
    std::vector<std::string> lines =
        lines_of(format_history_block(store, kDay));
    ASSERT_EQ(lines.size(), 4u + dates) << dates;
    EXPECT_EQ(fields_after(lines[lines.size() - 2], 5), std::min(dates, 40))
        << dates;
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  Console console_;
  Store store_;
};

TEST_F(HistoryFileTest, NewFileStartsWithEmptyLineAndRunsAppend) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "669254400");
  ScopedEnv tz("TZ", "UTC");
  const std::string block = "\n0,2,1991-03-18,Rendo v1.0\n9\n";
  EXPECT_TRUE(write_history(store_, "RENDO.DAT", console_));
  EXPECT_EQ(read_text_output("RENDO.DAT"), block);
  // Names match without regard to case, and messages show them as given.
  EXPECT_TRUE(write_history(store_, "rendo.Dat", console_));
  EXPECT_EQ(read_text_output("RENDO.DAT"), block + block);
  EXPECT_EQ(console_.captured(), "writing to history file (" +
                                     on_console("RENDO.DAT") +
                                     ")\n"
                                     "writing to history file (" +
                                     on_console("rendo.Dat") + ")\n");
}

TEST_F(HistoryFileTest, HeaderDateIsTheLocalDateOfSourceDateEpoch) {
  const struct {
    const char* epoch;
    const char* tz;
    const char* header;
  } cases[] = {
      {"669254400", "UTC", "0,2,1991-03-18,Rendo v1.0"},
      {"669254399", "UTC", "0,2,1991-03-17,Rendo v1.0"},
      // 23:59:59 UTC is already the next morning ten hours east.
      {"669254399", "XXX-10", "0,2,1991-03-18,Rendo v1.0"},
      {"4102444800", "UTC", "0,2,2100-01-01,Rendo v1.0"},
  };
  for (const auto& c : cases) {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", c.epoch);
    ScopedEnv tz("TZ", c.tz);
    std::remove("RENDO.DAT");
    ASSERT_TRUE(write_history(store_, "RENDO.DAT", console_));
    EXPECT_EQ(lines_of(read_file("RENDO.DAT"))[1], c.header) << c.epoch;
  }
}

TEST_F(HistoryFileTest, HeldLockIsTheCannotOpenCase) {
  write_file("RENDO.DAT", "earlier block\n");
  {
    testing::OtherWriter other("RENDO.DAT");
    ASSERT_TRUE(other.holds());
    EXPECT_FALSE(write_history(store_, "Rendo.DAT", console_));
  }
  EXPECT_EQ(console_.captured(), "Can't open history file (" +
                                     on_console("Rendo.DAT") + ") for write\n");
  EXPECT_EQ(read_file("RENDO.DAT"), "earlier block\n");
}

TEST_F(HistoryFileTest, FileThatCannotBeCreated) {
  EXPECT_FALSE(write_history(store_, "NODIR/RENDO.DAT", console_));
  EXPECT_EQ(console_.captured(), "Can't open history file (" +
                                     on_console("NODIR/RENDO.DAT") +
                                     ") for write\n");
}

TEST_F(HistoryFileTest, FullDeviceIsAWriteError) {
  if (testing::full_device().empty()) {
    GTEST_SKIP() << "no full device on Windows";
  }
  // The device opens but takes no bytes, so both messages are expected.
  EXPECT_FALSE(write_history(store_, "/dev/full", console_));
  EXPECT_EQ(console_.captured(),
            "writing to history file (/dev/full)\n"
            "error writing /dev/full\n");
}

TEST_F(HistoryFileTest, DeviceWithoutSyncTakesTheBlock) {
  const std::string device = testing::kNullDevice;
  EXPECT_TRUE(write_history(store_, device, console_));
  EXPECT_EQ(console_.captured(),
            "writing to history file (" + on_console(device) + ")\n");
}

// A file size limit makes the write stop part way, as a full disk would.
TEST_F(HistoryFileTest, PartlyWrittenBlockIsCutOffAgain) {
  if (!testing::kHasFileSizeLimit) {
    GTEST_SKIP() << "needs RLIMIT_FSIZE (POSIX)";
  }
  const std::string earlier = "\n0,2,1991-03-17,Rendo v1.0\n9\n";
  write_file("RENDO.DAT", earlier);
  for (int i = 0; i < 200; ++i) {
    find_or_add_area(store_, format("AREA.%03d", i)).echo_in = 1;
  }
  bool written;
  {
    testing::FileSizeLimit limit(earlier.size() + 1000);
    written = write_history(store_, "RENDO.DAT", console_);
  }

  EXPECT_FALSE(written);
  EXPECT_EQ(console_.captured(),
            "writing to history file (RENDO.DAT)\n"
            "error writing RENDO.DAT\n");
  EXPECT_EQ(read_file("RENDO.DAT"), earlier);
}

// A last block that a run which died cut short goes before the new one is
// appended, its empty line too; one that ended, and version-1 blocks,
// which have no end record, stay.
TEST_F(HistoryFileTest, BlockCutShortAtTheEndIsCutOffBeforeTheAppend) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "669254400");
  ScopedEnv tz("TZ", "UTC");
  const std::string whole = "\n0,2,1991-03-16,Rendo v1.0\n3,A,1,0,0\n9\n";
  const std::string old = "\n0,1,1991-03-15,Rendo v1.0\n3,A,1,0,0\n";
  const std::string block =
      native_line_ends("\n0,2,1991-03-18,Rendo v1.0\n9\n");
  const struct {
    std::string before, kept;  // kept of `before`, the new block after it
    bool cut;
  } cases[] = {
      {whole + "\n0,2,1991-03-17,Rendo v1.0\n3,A,1,", whole, true},
      // Without its empty line, and with DOS line ends.
      {whole + "0,2,1991-03-17,Rendo v1.0\r\n3,A\r\n", whole, true},
      // A header cut short itself: its version is not yet known.
      {whole + "\n0,", whole + "\n0,", false},
      {whole, whole, false},
      {old, old, false},
      // Only the last block is looked at: a reader passes over the others.
      {"\n0,2,1991-03-14,Rendo v1.0\n3,A,1\n" + whole,
       "\n0,2,1991-03-14,Rendo v1.0\n3,A,1\n" + whole, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Console console;
    write_file("RENDO.DAT", c.before);
    ASSERT_TRUE(write_history(store_, "RENDO.DAT", console));
    EXPECT_EQ(read_file("RENDO.DAT"), c.kept + block);
    EXPECT_EQ(console.captured(),
              "writing to history file (" + testing::on_console("RENDO.DAT") +
                  ")\n" +
                  (c.cut ? "history file (" + testing::on_console("RENDO.DAT") +
                               ") ends in a block cut short: removing it\n"
                         : ""));
  }
}

// A run that fails after the cut takes its block back to where the cut
// left the file: what was cut short stays gone, and nothing else.
TEST_F(HistoryFileTest, TakingTheBlockBackKeepsTheCut) {
  const std::string whole = "\n0,2,1991-03-16,Rendo v1.0\n9\n";
  write_file("RENDO.DAT", whole + "\n0,2,1991-03-17,Rendo v1.0\n1,19");
  {
    PendingBlock pending;
    ASSERT_TRUE(pending.append("RENDO.DAT", "\nnew block\n", console_));
    pending.take_back(console_);
  }
  EXPECT_EQ(read_file("RENDO.DAT"), whole);
}

}  // namespace
}  // namespace rendo
