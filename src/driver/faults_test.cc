// Faults around a run: full disks, a missing message directory, a history
// held by another process, a run killed while appending its history. A run
// that could not store everything ends with status 1 and keeps its logs;
// the history database never holds a torn block in front of a good one.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "history/history_reader.h"
#include "history/history_writer.h"
#include "platform/console.h"
#include "store/store.h"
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
using testing::full_device;
using testing::make_dir;
using testing::native_separators;
using testing::read_file;
using testing::read_text_output;
using testing::run_on_full_disk;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

// One run of one day: a packet from 1:234/6 with echomail in two areas.
constexpr const char* kLog =
    "Begin 12-31-1993 10:00:00 Vorn/386 v2.10 TOSS\n"
    "@ Processing 2C5A1390.PKT S=12970b D=1:234/5 O=1:234/6 (Type 2+)\n"
    "+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)\n"
    "+ E SYSOP ............... 3 (Sent=6) (Dupes=0)\n"
    "* Totals (EMail=15) (Sent=30) (Dupes=1)\n"
    "End 12-31-1993 10:05:00 (300 sec elapsed)\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file("VORN.LOG", kLog); }

  // The run failed and kept the log it read.
  void expect_failed_and_kept(const RunResult& r) {
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_TRUE(file_exists("VORN.LOG"));
    EXPECT_FALSE(contains(r.console, "deleting log file")) << r.console;
  }

  ScratchDir dir_;
  ScopedEnv epoch_{"SOURCE_DATE_EPOCH", "757382400"};  // 1994-01-01
  ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(FaultTest, EveryOutputOnAFullDeviceKeepsTheLogs) {
  if (full_device().empty()) GTEST_SKIP() << "no full device on Windows";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-o/dev/full"}, "error writing /dev/full\n"},
      {{"-l/dev/full", "-rx"},
       "writing to history file (/dev/full)\nerror writing /dev/full\n"},
      {{"-l/dev/full", "-o/dev/full"}, "error writing /dev/full\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"VORN.LOG", "-k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run_rendo(args);
    expect_failed_and_kept(r);
    EXPECT_TRUE(contains(r.console, c.message)) << r.console;
  }
}

// A regular file that fills the disk half way through: the report file,
// a message part, and the history, whose cut block is taken back so that
// the file stays exactly as it was.
// The program runs in a child process whose files cannot grow past a
// limit: the file system is full for it.
TEST_F(FaultTest, DiskFillingUpDuringAWriteKeepsTheLogs) {
  if (!testing::kHasFileSizeLimit) {
    GTEST_SKIP() << "needs fork and RLIMIT_FSIZE (POSIX)";
  }
  {
    RunResult r = run_on_full_disk({"VORN.LOG", "-k", "-oREPORT.TXT"}, 300);
    expect_failed_and_kept(r);
    EXPECT_TRUE(contains(r.console, "error writing REPORT.TXT\n")) << r.console;
  }
  {
    ASSERT_TRUE(make_dir("msg"));
    RunResult r = run_on_full_disk({"VORN.LOG", "-k", "-mmsg"}, 100);
    expect_failed_and_kept(r);
    EXPECT_TRUE(contains(r.console, "error writing msg/2.msg\n")) << r.console;
  }
  {
    // A history with one good block of another log, then a run whose
    // block does not fit.
    std::string other = kLog;
    while (other.find("12-31") != std::string::npos) {
      other.replace(other.find("12-31"), 5, "12-30");
    }
    write_file("OTHER.LOG", other);
    ASSERT_EQ(run_rendo({"OTHER.LOG", "-lHIST.DAT", "-rx"}).status, 0);
    const std::string before = read_file("HIST.DAT");
    RunResult r = run_on_full_disk({"VORN.LOG", "-k", "-lHIST.DAT", "-rx"},
                                   before.size() + 40);
    expect_failed_and_kept(r);
    EXPECT_TRUE(contains(r.console,
                         "writing to history file (HIST.DAT)\n"
                         "error writing HIST.DAT\n"))
        << r.console;
    EXPECT_EQ(read_file("HIST.DAT"), before);
  }
}

TEST_F(FaultTest, MissingMessageDirectoryEndsTheRunAndKeepsTheLogs) {
  RunResult r = run_rendo({"VORN.LOG", "-k", "-mNOWHERE"});
  expect_failed_and_kept(r);
  const std::string message =
      native_separators("Could not create message in NOWHERE/");
  ASSERT_GE(r.console.size(), message.size());
  EXPECT_EQ(r.console.substr(r.console.size() - message.size()), message);
}

// Another process holds the history: this run's block cannot be stored,
// the reports are still written, and the logs stay for the next run.
TEST_F(FaultTest, HistoryLockedByAnotherProcessKeepsTheLogs) {
  if (!testing::kHasOtherProcesses) {
    GTEST_SKIP() << "the lock is held from a forked process (POSIX)";
  }
  write_file("HIST.DAT", "");
  auto holder = std::make_unique<testing::OtherProcessWriter>("HIST.DAT");
  ASSERT_TRUE(holder->holds());

  RunResult r = run_rendo({"VORN.LOG", "-k", "-lHIST.DAT"});
  expect_failed_and_kept(r);
  EXPECT_TRUE(
      contains(r.console, "Can't open history file (HIST.DAT) for write\n"))
      << r.console;
  EXPECT_TRUE(file_exists("RENDO.RPT"));
  EXPECT_EQ(read_file("HIST.DAT"), "");

  holder.reset();
  RunResult again = run_rendo({"VORN.LOG", "-k", "-lHIST.DAT", "-rx"});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(contains(again.console, "deleting log file VORN.LOG\n"));
  EXPECT_FALSE(file_exists("VORN.LOG"));
}

// -k deletes the logs last, after the history block and the report are
// written and closed.
TEST_F(FaultTest, LogsAreDeletedOnlyAfterEverythingIsStored) {
  ASSERT_TRUE(make_dir("msg"));
  RunResult r =
      run_rendo({"VORN.LOG", "-k", "-lHIST.DAT", "-oREPORT.TXT", "-mmsg"});
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string last =
      "deleting log file " + testing::on_console("VORN.LOG") + "\n";
  ASSERT_GE(r.console.size(), last.size());
  EXPECT_EQ(r.console.substr(r.console.size() - last.size()), last);
  EXPECT_FALSE(file_exists("VORN.LOG"));
  EXPECT_TRUE(
      contains(read_text_output("HIST.DAT"), "3,FIDO.GENERAL,12,24,1,12\n"));
  EXPECT_TRUE(contains(read_file("REPORT.TXT"), "FIDO.GENERAL"));
  EXPECT_TRUE(file_exists("msg/2.msg"));
}

// A store of `days` days from the 1st of `month` 1994, one area and one
// address per month, so that no key of one month begins another's.
void fill(Store& store, int month, int days) {
  for (int d = 1; d <= days; ++d) {
    DateStats& day =
        find_or_add_date(store, format("1994-%02d-%02d", month, d));
    day.first_time = 3600u * d;
    day.last_time = 3600u * d + 60;
    day.echo_in = 10u * d + month;
    day.runs = 1;
  }
  AreaStats& area = find_or_add_area(store, format("AREA.%c", 'A' + month));
  area.echo_in = 100u * month;
  area.daily_in[0] = 7u * month;
  area.daily_in[days - 1] = 9u * month;
  NodeStats& node = find_or_add_node(store, format("%d:%d/1", month, month));
  node.packet_bytes = 1000u * month;
  add_dupe(store, store.nodes.count() - 1, 2u * month,
           format("AREA.%c", 'A' + month));
}

// The store's records as the writer would put them, for comparing stores.
std::string records_of(const Store& store) {
  return format_history_block(store, LocalTime{1994, 1, 1});
}

// Cuts the store's tables back to their first rows.
void keep_first(Store& store, int dates, int nodes, int areas) {
  store.dates.reorder([&](auto& rows) { rows.resize(dates); });
  store.nodes.reorder([&](auto& rows) { rows.resize(nodes); });
  store.areas.reorder([&](auto& rows) { rows.resize(areas); });
}

// A run killed while appending leaves a block cut at any byte. Every block
// before it still reads back exactly, and the next run's block, which
// starts with a line end of its own, reads back whole after it.
TEST(KilledWhileAppending, EveryCompleteBlockSurvivesACutAtAnyByte) {
  ScratchDir dir;
  Console console;
  Store first, second, killed, next;
  fill(first, 1, 3);
  fill(second, 2, 2);
  fill(killed, 3, 4);
  fill(next, 4, 1);
  ASSERT_TRUE(write_history(first, "GOOD.DAT", console));
  ASSERT_TRUE(write_history(second, "GOOD.DAT", console));
  const std::string good = read_file("GOOD.DAT");
  const std::string cut_block = format_history_block(killed, {1994, 3, 5});
  const std::string next_block = format_history_block(next, {1994, 4, 2});

  Store expected;
  read_history_file(expected, "GOOD.DAT", console);
  const std::string expected_records = records_of(expected);

  for (size_t cut = 0; cut < cut_block.size(); ++cut) {
    SCOPED_TRACE(::testing::Message() << "cut after byte " << cut);
    write_file("CUT.DAT", good + cut_block.substr(0, cut));
    Console quiet;
    Store got;
    read_history_file(got, "CUT.DAT", quiet);
    ASSERT_GE(got.dates.count(), expected.dates.count());
    ASSERT_GE(got.nodes.count(), expected.nodes.count());
    ASSERT_GE(got.areas.count(), expected.areas.count());
    keep_first(got, expected.dates.count(), expected.nodes.count(),
               expected.areas.count());
    ASSERT_EQ(records_of(got), expected_records);

    write_file("CUT.DAT", good + cut_block.substr(0, cut) + next_block);
    Store after;
    read_history_file(after, "CUT.DAT", quiet);
    const int day = after.dates.find("1994-04-01");
    ASSERT_GE(day, 0);
    EXPECT_EQ(after.dates[day].echo_in, 14u);
    EXPECT_EQ(after.dates[day].first_time, 3600u);
    const int area = after.areas.find("AREA.E");
    ASSERT_GE(area, 0);
    EXPECT_EQ(after.areas[area].echo_in, 400u);
    if (day < kDailySlots) {
      EXPECT_EQ(after.areas[area].daily_in[day], 9u * 4);
    }
    const int node = after.nodes.find("4:4/1");
    ASSERT_GE(node, 0);
    EXPECT_EQ(after.nodes[node].packet_bytes, 4000u);
  }
}

}  // namespace
}  // namespace rendo
