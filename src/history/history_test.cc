// The history database as a whole: what one run writes, a later run reads
// back unchanged, through torn blocks and failed writes.
#include <gtest/gtest.h>

#include <memory>

#include "driver/main_sequence.h"
#include "history/history_reader.h"
#include "history/history_writer.h"
#include "testing/store_fill.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::find_or_add_area;
using testing::find_or_add_date;
using testing::find_or_add_node;

using testing::banner;
using testing::file_exists;
using testing::on_console;
using testing::read_file;
using testing::read_text_output;
using testing::run_rendo;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

// A store with every field set to a value of its own, some at the limits.
void populate(Store& store, int dates) {
  // Months of 28 days keep each date valid and the dates in ascending order: i = 44 gives
  // 1994-02-17.
  for (int i = 0; i < dates; ++i) {
    DateStats& d = find_or_add_date(
        store, format("1994-%02d-%02d", 1 + i / 28, 1 + i % 28));
    // Day 0 counts up from 1000, day 1 from 2000, so a field read back into the wrong place or the
    // wrong day shows as a different number.
    uint32_t v = 1000u * (i + 1);
    for (const auto& field : kDayFields) d.*field.member = v++;
    // Day 1 gets the state of a day on which no time was seen, which has to survive the trip
    // through text like an ordinary time.
    if (i == 1) d.first_time = kNoTimeYet;
    if (i == 1) d.last_time = 0;
    if (i == 2) d.packet_bytes = 4294967295u;
  }
  const char* addresses[] = {"2:250/1", "local/unk", "1:2/3.4", "2:250/10"};
  for (int i = 0; i < 4; ++i) {
    NodeStats& n = find_or_add_node(store, addresses[i]);
    uint32_t v = 100u * (i + 1);
    for (const auto& field : kNodeFields) n.*field.member = v++;
  }
  // The second argument is the index of the node. FIDO.B goes in before FIDO.A, so a reader that
  // sorted the pairs by tag would fail the comparison by position.
  add_dupe(store, 0, 4, "FIDO.B");
  add_dupe(store, 0, 4294967295u, "FIDO.A");
  add_dupe(store, 0, 0, "fido.b");
  add_dupe(store, 2, 7, "FIDO.A");
  const char* tags[] = {"FIDO.A", "FIDO.B", "LOCAL.SYSOP"};
  for (int i = 0; i < 3; ++i) {
    AreaStats& a = find_or_add_area(store, tags[i]);
    a.echo_in = 10u * (i + 1);
    a.echo_sent = a.echo_in + 1;
    a.dupes = a.echo_in + 2;
    // A record carries per-date numbers for min(dates, kDailySlots) days. A slot filled beyond
    // that would not be written, and the store read back would differ. Area 1, slot 2 gets 1 + 2 +
    // 100 = 103.
    for (int s = 0; s < std::min(dates, kDailySlots); ++s) {
      a.daily_in[s] = 1u + s + 100u * i;
    }
  }
  // Replaces the 31 set in the loop, so that an area field is tested at the 32-bit limit too.
  store.areas[2].echo_sent = 4294967295u;
}

// Each entry of a field table holds a pointer to member and a name; the name tells which field
// differs when a check fails.
template <class Record, class Fields>
void expect_same_numbers(const Record& x, const Record& y,
                         const Fields& fields) {
  for (const auto& field : fields) {
    EXPECT_EQ(x.*field.member, y.*field.member) << field.name;
  }
}

// Rows are compared by index, so their order counts as well as their content. The counts are
// asserted first because the loops index both stores; a failed assertion leaves this function, not
// the test that called it.
void expect_same_store(const Store& a, const Store& b) {
  ASSERT_EQ(a.dates.count(), b.dates.count());
  for (int i = 0; i < a.dates.count(); ++i) {
    const DateStats& x = a.dates[i];
    const DateStats& y = b.dates[i];
    SCOPED_TRACE(x.date);
    EXPECT_EQ(x.date, y.date);
    expect_same_numbers(x, y, kDayFields);
  }
  ASSERT_EQ(a.nodes.count(), b.nodes.count());
  for (int i = 0; i < a.nodes.count(); ++i) {
    const NodeStats& x = a.nodes[i];
    const NodeStats& y = b.nodes[i];
    SCOPED_TRACE(x.address);
    EXPECT_EQ(x.address, y.address);
    expect_same_numbers(x, y, kNodeFields);
    const auto& xl = x.dupe_list.entries();
    const auto& yl = y.dupe_list.entries();
    ASSERT_EQ(xl.size(), yl.size());
    for (size_t j = 0; j < xl.size(); ++j) {
      // A tag id has meaning only within the dupe_tags of its own store, so the texts are compared
      // and not the ids.
      EXPECT_EQ(a.dupe_tags.text(xl[j].tag), b.dupe_tags.text(yl[j].tag));
      EXPECT_EQ(xl[j].dupes, yl[j].dupes);
    }
  }
  ASSERT_EQ(a.areas.count(), b.areas.count());
  for (int i = 0; i < a.areas.count(); ++i) {
    const AreaStats& x = a.areas[i];
    const AreaStats& y = b.areas[i];
    SCOPED_TRACE(x.name);
    EXPECT_EQ(x.name, y.name);
    expect_same_numbers(x, y, kAreaFields);
    // Compares the whole array, so slots that no record filled must agree as well.
    EXPECT_EQ(x.daily_in, y.daily_in);
  }
}

// console_ collects the messages of the functions a test calls directly; a run started with
// run_rendo returns its console text in its result instead.
class HistoryTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  Console console_;
};

TEST_F(HistoryTest, WrittenStoreReadsBackUnchanged) {
  // 3 dates fit in the per-area slots; 45 are more than the 40 there are, so the last five days
  // have no per-area number.
  for (int dates : {3, 45}) {
    SCOPED_TRACE(dates);
    // write_history appends, so without this the second pass would also read the block of the
    // first and its sums would be too high.
    std::remove("RENDO.DAT");
    Store written;
    populate(written, dates);
    ASSERT_TRUE(write_history(written, "RENDO.DAT", console_));
    Store read;
    read_history_files(read, "RENDO.DAT", console_);
    expect_same_store(written, read);
  }
}

TEST_F(HistoryTest, TwoRunsOverTheSameDataCountItTwice) {
  Store written;
  populate(written, 3);
  ASSERT_TRUE(write_history(written, "RENDO.DAT", console_));
  ASSERT_TRUE(write_history(written, "RENDO.DAT", console_));
  Store read;
  read_history_file(read, "RENDO.DAT", console_);
  // Counters add up over the blocks: 1002 becomes 2004 here, and the area's 103 becomes 206 below.
  // The first time of the day is no counter and stays 1000.
  EXPECT_EQ(read.dates[0].echo_in, 2 * written.dates[0].echo_in);
  EXPECT_EQ(read.dates[0].first_time, written.dates[0].first_time);
  EXPECT_EQ(read.areas[1].daily_in[2], 2 * written.areas[1].daily_in[2]);
  EXPECT_EQ(read.nodes[0].dupe_list.entries()[0].dupes, 8u);
}

// A run killed while appending leaves the last block cut short. A
// version-2 block then lacks its end record and is passed over whole, as
// the run that died kept its logs; the next run's block starts on a line of
// its own after the cut. A version-1 block has no end record: what it holds
// adds up, as it always did.
TEST_F(HistoryTest, BlockCutShortIsPassedOverAndCutByTheNextRun) {
  Store first, second, torn, next;
  populate(first, 3);
  find_or_add_date(second, "1994-02-01").echo_in = 5;
  find_or_add_area(second, "FIDO.A").daily_in[0] = 5;
  find_or_add_date(torn, "1994-02-02").echo_in = 6;
  find_or_add_date(torn, "1994-02-03").echo_in = 7;
  find_or_add_date(next, "1994-02-04").echo_in = 8;
  find_or_add_area(next, "FIDO.A").daily_in[0] = 8;

  ASSERT_TRUE(write_history(first, "WHOLE.DAT", console_));
  ASSERT_TRUE(write_history(second, "WHOLE.DAT", console_));
  const std::string whole = read_file("WHOLE.DAT");
  std::string block = format_history_block(torn, LocalTime{1994, 2, 4});
  // The cut falls inside the second date record, so the block keeps its header, one complete date
  // record and the start of another.
  block.resize(block.find("1,1994-02-03") + 8);  // "1,1994-0"
  for (bool version_1 : {false, true}) {
    SCOPED_TRACE(version_1 ? "version 1" : "version 2");
    std::string cut_short = block;
    // The first match is the version in the header, so the two cases differ in nothing else.
    if (version_1) cut_short.replace(cut_short.find("0,2,"), 4, "0,1,");
    write_file("TORN.DAT", whole + cut_short);

    Store expected, got;
    Console console, torn_console;
    // The expected store is read from the file without the torn block, because both sides must
    // hold the sums of the same two blocks.
    read_history_file(expected, "WHOLE.DAT", console);
    read_history_file(got, "TORN.DAT", torn_console);
    const std::string passing = "history file (" +
                                testing::on_console("TORN.DAT") +
                                "): passing over a block cut short\n";
    const std::string& said = torn_console.captured();
    // The message has to be the last thing said for version 2, and must not stand there for
    // version 1.
    EXPECT_EQ(said.size() >= passing.size() &&
                  said.compare(said.size() - passing.size(), passing.size(),
                               passing) == 0,
              !version_1)
        << said;
    if (version_1) {
      // The complete record and the one cut short each make a row: 4 dates become 6, with
      // 1994-02-02 at index 4.
      ASSERT_EQ(got.dates.count(), expected.dates.count() + 2);
      EXPECT_EQ(got.dates[expected.dates.count()].date, "1994-02-02");
      // Drops the two rows of the torn block. That block ended before any node or area record, so
      // the rest must equal what the whole file gives.
      got.dates.reorder([&](std::vector<std::unique_ptr<DateStats>>& rows) {
        rows.resize(expected.dates.count());
      });
    }
    expect_same_store(expected, got);

    // For version 2 the append first removes the torn block; a version-1 block stays, and the
    // empty line that opens the new block ends its unfinished record. Either way the two whole
    // blocks must keep every byte.
    ASSERT_TRUE(write_history(next, "TORN.DAT", console));
    EXPECT_EQ(read_file("TORN.DAT").compare(0, whole.size(), whole), 0);
    Store after;
    read_history_file(after, "TORN.DAT", console);
    const int day = after.dates.find("1994-02-04");
    ASSERT_GE(day, 0);
    EXPECT_EQ(after.dates[day].echo_in, 8u);
    const int area = after.areas.find("FIDO.A");
    ASSERT_GE(area, 0);
    // The number stood in slot 0 of its own block, where its date came first. The reader must move
    // it to the slot of that date in the merged table, which already holds the earlier days.
    EXPECT_EQ(after.areas[area].daily_in[day], 8u);
    EXPECT_EQ(after.dates.count(),
              expected.dates.count() + 1 + (version_1 ? 2 : 0));
  }
}

// The empty line and header of a block written on 1991-03-18.
std::string block_start(int version = 2) {
  return format("\n0,%d,1991-03-18,Rendo v1.0\n", version);
}

// The log records of the history read come along as they stand.
TEST_F(HistoryTest, RunReadsHistoryAndWritesItBack) {
  // This epoch is 1991-03-18 in UTC. Both variables are set so that the header date does not
  // depend on the clock or time zone of the machine.
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "669254400");
  ScopedEnv tz("TZ", "UTC");
  // These records have the exact form the writer gives them, with every field present, so input
  // and output can be compared as text.
  const std::string records =
      "1,1994-01-01,3600,7200,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
      "1,1994-01-02,99999,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
      "2,2:250/1,1,2,3,4,5,6,7,8,9,10,FIDO.B,4,FIDO.A,3\n"
      "2,local/unk,0,0,0,0,0,0,0,0,0,0\n"
      "3,FIDO.A,7,8,9,5,6\n";
  const std::string log_record =
      "4,300,0123456789abcdef,0123456789ABCDEF,1994-01-02,c:\\fido\\vorn.log\n";
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const std::string history = block_start(version) + records + log_record +
                                (version == 2 ? "9\n" : "");
    write_file("IN.DAT", history);
    std::remove("OUT.DAT");
    testing::RunResult r = run_rendo({"-iin.dat", "-lOUT.DAT", "-rx"});
    EXPECT_EQ(r.status, 0);
    // -i found IN.DAT by the name typed; -l names its file as given.
    EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                             on_console("IN.DAT") +
                             ")\n"
                             "  processing 1994-01-01\n"
                             "  processing 1994-01-02\n"
                             "writing to history file (" +
                             on_console("OUT.DAT") + ")\n");
    // Log records count in version-2 blocks only.
    EXPECT_EQ(
        read_text_output("OUT.DAT"),
        block_start() + records + (version == 2 ? log_record : "") + "9\n");
  }
}

TEST_F(HistoryTest, RunWritesDaysInReportOrderWithTheirPerDateNumbers) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "669254400");
  ScopedEnv tz("TZ", "UTC");
  // The days come unsorted, one in another date form, with trailing fields left out that are
  // written back as 0. The area's 2,3,1 follow the order of these date records, so sorting the
  // days must move them along to 1,2,3.
  write_file("IN.DAT",
             "\n0,1,1991-03-01,Rendo v1.0\n"
             "1,1994-01-02,60,120,2\n"
             "1,01-03-1994,60,120,3\n"
             "1,1994-01-01,60,120,1\n"
             "3,FIDO.A,6,0,0,2,3,1\n");
  ASSERT_EQ(run_rendo({"-iIN.DAT", "-lOUT.DAT", "-rx"}).status, 0);
  EXPECT_EQ(read_text_output("OUT.DAT"),
            block_start() +
                "1,1994-01-01,60,120,1,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                "1,1994-01-02,60,120,2,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                "1,1994-01-03,60,120,3,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                "3,FIDO.A,6,0,0,1,2,3\n"
                "9\n");
}

TEST_F(HistoryTest, RunWithoutMatchingHistoryFails) {
  // A history file does exist but does not match the pattern, so the run must fail on the name and
  // not fall back to this file.
  write_file("RENDO.DAT", "");
  testing::RunResult r = run_rendo({"-iNone*.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + "cannot locate history filename matching (" +
                           on_console("None*.DAT") + ")\n");
}

TEST_F(HistoryTest, HistoryOnFullDiskEndsTheRunWithStatusOne) {
  if (testing::full_device().empty()) {
    GTEST_SKIP() << "no full device on Windows";
  }
  write_file("IN.DAT", block_start(1) + "1,1994-01-01,60,120,1\n");
  // /dev/full can be opened but refuses each write, so "writing to" appears before the error. It
  // is no regular file, so there is nothing to cut back.
  testing::RunResult r = run_rendo({"-iIN.DAT", "-l/dev/full", "-rx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           on_console("IN.DAT") +
                           ")\n"
                           "  processing 1994-01-01\n"
                           "writing to history file (/dev/full)\n"
                           "error writing /dev/full\n");
}

class LockedHistoryTest : public HistoryTest {
 protected:
  // The lock is taken before the test body starts. If it is not held, the fatal assertion keeps
  // the body from running, as the tests would then prove nothing.
  void SetUp() override {
    write_file("OUT.DAT", "");
    other_ = std::make_unique<testing::OtherWriter>("OUT.DAT");
    ASSERT_TRUE(other_->holds());
  }
  void TearDown() override { other_.reset(); }
  std::unique_ptr<testing::OtherWriter> other_;
};

TEST_F(LockedHistoryTest, LogsStayWhenTheHistoryIsHeldByAnotherWriter) {
  write_file("VORN.LOG", "");
  testing::RunResult r = run_rendo({"VORN.LOG", "-lOUT.DAT", "-k", "-rx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Can't open history file (" + on_console("OUT.DAT") +
                           ") for write\n"),
            std::string::npos);
  // The log is the only copy of its statistics while the block is not stored, so it must survive
  // the failed open.
  EXPECT_EQ(r.console.find("deleting log file"), std::string::npos);
  EXPECT_TRUE(file_exists("VORN.LOG"));
  EXPECT_EQ(read_file("OUT.DAT"), "");
}

TEST_F(LockedHistoryTest, HistoryOnlyRunEndsWithStatusOne) {
  write_file("IN.DAT", block_start(1) + "1,1994-01-01,60,120,1\n");
  testing::RunResult r = run_rendo({"-iIN.DAT", "-lOUT.DAT", "-rx"});
  EXPECT_EQ(r.status, 1);
  // No "writing to history file" line is expected: append prints it only after the file has been
  // opened.
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           on_console("IN.DAT") +
                           ")\n"
                           "  processing 1994-01-01\n"
                           "Can't open history file (" +
                           on_console("OUT.DAT") + ") for write\n");
}

// Calls finish_run directly with each pairing of the two inputs. The status depends on
// history_failed alone, while deletion needs a stored history and delete_logs together.
TEST_F(HistoryTest, LogsAreDeletedOnlyWhenTheHistoryWasStored) {
  const struct {
    bool history_failed;
    int16_t delete_logs;
    int status;
    bool deleted;
  } cases[] = {
      {false, 1, 0, true},
      {true, 1, 1, false},
      {true, 0, 1, false},
      {false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.history_failed << c.delete_logs);
    // Written anew for each case, because the first one deletes it.
    write_file("VORN.LOG", "");
    Options options;
    options.delete_logs = c.delete_logs;
    Console console;
    // Nothing was appended, so held() is false, and keep and take_back would return without a
    // message. The console text can therefore be compared whole.
    PendingBlock block;
    EXPECT_EQ(finish_run(options, c.history_failed, LogsRead{{"VORN.LOG"}},
                         block, console),
              c.status);
    EXPECT_EQ(file_exists("VORN.LOG"), !c.deleted);
    EXPECT_EQ(
        console.captured(),
        c.deleted ? "deleting log file " + on_console("VORN.LOG") + "\n" : "");
  }
}

}  // namespace
}  // namespace rendo
