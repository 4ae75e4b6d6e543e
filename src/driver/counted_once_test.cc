// Each log counts once, whatever the runs that read it: the history's
// blocks name the logs they counted and how much of each, so that a log
// counted before is passed over (and deleted with -k), one that grew is
// read on from where it was counted to, one that cannot be deleted stays
// counted, and one whose end was not read is kept. Whole runs, their
// console and the history they leave, worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/console.h"
#include "testing/log_reading.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::banner;
using testing::file_exists;
using testing::make_dir;
using testing::read_file;
using testing::read_text_output;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::UndeletableLog;
using testing::write_file;

// One run on 30 December: a packet from 1:1/2 to 1:1/1 with five messages
// in FIDO.A; it tossed and scanned.
const std::string kLog =
    "Begin 12-30-1993 10:00:00 Vorn\n"
    "@ Processing 1.PKT S=100b D=1:1/1 O=1:1/2\n"
    "+ E FIDO.A ..... 5 (Sent=1) (Dupes=0)\n"
    "* Totals (EMail=5) (Sent=1) (Dupes=0)\n"
    "End 12-30-1993 10:05:00 (300 sec elapsed)\n";

// The records of kLog's block: 10:00:00 and 10:05:00 are 36000 and 36300
// seconds, the packet's destination comes first.
const std::string kLogRecords =
    "1,1993-12-30,36000,36300,5,1,0,0,0,100,1,300,1,0,0,0,0,300\n"
    "2,1:1/1,0,0,0,0,0,0,0,100,0,0\n"
    "2,1:1/2,5,1,0,0,0,100,1,0,0,0\n"
    "3,FIDO.A,5,1,0,5\n";

// The header of a block written on 1 January 1994.
const std::string kHeader = "\n0,2,1994-01-01,Rendo v1.0\n";

// The log record of the first `bytes` of `log`, with its line end.
std::string record(const std::string& log, size_t bytes, const std::string& day,
                   const std::string& name) {
  return testing::log_record_for(log, bytes, day, name) + "\n";
}

std::string reading(const std::string& shown, size_t size) {
  return "reading log file " + shown + " (" + std::to_string(size) +
         " bytes)\n";
}

std::string reading_from(const std::string& shown, size_t size, size_t from) {
  return "reading log file " + shown + " (" + std::to_string(size) +
         " bytes) from byte " + std::to_string(from) + " on\n";
}

std::string passed_over(const std::string& shown) {
  return "log file " + shown + " was counted before: passed over\n";
}

// The names of the test's files as the console shows them.
std::string vorn() { return testing::on_console("VORN.LOG"); }
std::string h_dat() { return testing::on_console("H.DAT"); }
std::string old1() { return testing::on_console("OLD1.LOG"); }
std::string old_dat() { return testing::on_console("OLD.DAT"); }
std::string log_a() { return testing::on_console("LOGS/A.LOG"); }
std::string log_b() { return testing::on_console("LOGS/B.LOG"); }

void append_file(const std::string& path, const std::string& more) {
  write_file(path, read_file(path) + more);
}

class CountedOnceTest : public ::testing::Test {
 protected:
  // Declared first: put back after the directory has gone.
  ScopedEnv epoch_{"SOURCE_DATE_EPOCH", "757382400"};  // 1994-01-01
  ScopedEnv tz_{"TZ", "UTC"};
  ScratchDir dir_;
};

// A log counted before is passed over, by the history -l appends to and by
// those -i reads, under its own name or another; -k deletes it all the same.
TEST_F(CountedOnceTest, LogCountedBeforeIsPassedOver) {
  write_file("VORN.LOG", kLog);
  RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string first = kHeader + kLogRecords +
                            record(kLog, kLog.size(), "1993-12-30", vorn()) +
                            "9\n";
  EXPECT_EQ(read_text_output("H.DAT"), first);

  r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx", "-k"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + passed_over(vorn()) +
                           "writing to history file (" + h_dat() +
                           ")\n"
                           "No log data found!\n"
                           "deleting log file " +
                           vorn() + "\n");
  EXPECT_FALSE(file_exists("VORN.LOG"));
  // A block of nothing: a log passed over gets no record.
  EXPECT_EQ(read_text_output("H.DAT"), first + kHeader + "9\n");

  write_file("VORN.LOG", kLog);
  r = run_rendo({"VORN.LOG", "-iH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           h_dat() +
                           ")\n"
                           "  processing 1993-12-30\n" +
                           passed_over(vorn()));

  // Rotated: the log under another name is known by its bytes, and the new
  // one beside it is read.
  std::rename("VORN.LOG", "OLD1.LOG");
  const std::string next = "Begin 12-31-1993 10:00:00 Vorn\n";
  write_file("VORN.LOG", next);
  r = run_rendo({"*.LOG", "-lH.DAT", "-rx", "-k"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + passed_over(old1()) +
                           reading(vorn(), next.size()) +
                           "  processing 12-31-1993\n"
                           "writing to history file (" +
                           h_dat() +
                           ")\n"
                           "deleting log file " +
                           old1() +
                           "\n"
                           "deleting log file " +
                           vorn() + "\n");
  EXPECT_FALSE(file_exists("OLD1.LOG"));
}

// A log that grew since it was counted is read on from there. Its lines
// before its first Begin or End line count into the day its counted part
// ended in, had only when the first of them counts, for no origin (so for
// local/unk) and with no kind of run; its record takes the day of its last
// Begin or End line, or the old record's day when it has none.
TEST_F(CountedOnceTest, GrowingLogIsReadOnFromWhereItWasCounted) {
  const struct {
    const char* what;
    std::string more;
    std::string console;  // after the "reading log file" line
    std::string records;  // of the second block, before the log's record
    const char* day;      // of the log's new record
  } cases[] = {
      {"lines before a new run",
       "+ E FIDO.B ..... 2 (Sent=0) (Dupes=0)\n"
       "Begin 12-31-1993 09:00:00\n"
       "+ E FIDO.A ..... 1 (Sent=0) (Dupes=0)\n"
       "End 12-31-1993 09:01:00 (60 sec elapsed)\n",
       "  processing 1993-12-30\n"
       "  processing 12-31-1993\n",
       "1,1993-12-30,99999,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
       "1,1993-12-31,32400,32460,1,0,0,0,0,0,0,60,1,0,0,0,0,0\n"
       "2,local/unk,3,0,0,0,0,0,0,0,0,0\n"
       "3,FIDO.B,2,0,0,2,0\n"
       "3,FIDO.A,1,0,0,0,1\n",
       "1993-12-31"},
      {"a new run at once",
       "Begin 12-31-1993 09:00:00\n"
       "+ E FIDO.A ..... 1 (Sent=0) (Dupes=0)\n"
       "End 12-31-1993 09:01:00 (60 sec elapsed)\n",
       "  processing 12-31-1993\n",
       "1,1993-12-31,32400,32460,1,0,0,0,0,0,0,60,1,0,0,0,0,0\n"
       "2,local/unk,1,0,0,0,0,0,0,0,0,0\n"
       "3,FIDO.A,1,0,0,1\n",
       "1993-12-31"},
      {"no Begin or End line",
       ": chatter\n& Unpacking 1.MO1 from 1:1/2; 512b\n"
       "+ E FIDO.B ..... 2 (Sent=0) (Dupes=0)\n",
       "  processing 1993-12-30\n",
       "1,1993-12-30,99999,0,2,0,0,512,1,0,0,0,0,0,0,0,0,0\n"
       "2,local/unk,2,0,0,0,0,0,0,0,0,0\n"
       "3,FIDO.B,2,0,0,2\n",
       "1993-12-30"},
      {"nothing that counts", ": chatter\n",
       "writing to history file (" + h_dat() + ")\nNo log data found!\n", "",
       "1993-12-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file("VORN.LOG", kLog);
    ASSERT_EQ(run_rendo({"VORN.LOG", "-lH.DAT", "-rx"}).status, 0);
    const std::string first = read_text_output("H.DAT");
    append_file("VORN.LOG", c.more);
    const std::string whole = kLog + c.more;
    RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
    EXPECT_EQ(r.status, 0);
    const bool counts = !c.records.empty();
    EXPECT_EQ(
        r.console,
        banner() + reading_from(vorn(), whole.size(), kLog.size()) + c.console +
            (counts ? "writing to history file (" + h_dat() + ")\n" : ""));
    EXPECT_EQ(read_text_output("H.DAT"),
              first + kHeader + c.records +
                  record(whole, whole.size(), c.day, vorn()) + "9\n");
  }
}

// A log counted to no day at all reads on into the day the rest of the run
// gives it, here the last day of the history read.
TEST_F(CountedOnceTest, PartCountedToNoDayGoesOnInTheDayOfTheRun) {
  const std::string part = "+ E FIDO.A ..... 1 (Sent=0) (Dupes=0)\n";
  write_file("VORN.LOG", part);
  ASSERT_EQ(run_rendo({"VORN.LOG", "-lH.DAT", "-rx"}).status, 0);
  EXPECT_EQ(read_text_output("H.DAT"),
            kHeader + record(part, part.size(), "", vorn()) + "9\n");
  const std::string more = "+ E FIDO.B ..... 2 (Sent=0) (Dupes=0)\n";
  append_file("VORN.LOG", more);
  write_file("OLD.DAT",
             "\n0,1,1993-12-29,Rendo v1.0\n1,1993-12-29,3600,7200\n");
  RunResult r = run_rendo({"VORN.LOG", "-iOLD.DAT", "-lH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            banner() + "collecting data from history file (" + old_dat() +
                ")\n"
                "  processing 1993-12-29\n" +
                reading_from(vorn(), part.size() + more.size(), part.size()) +
                "writing to history file (" + h_dat() + ")\n");
  EXPECT_EQ(read_text_output("H.DAT"),
            kHeader + record(part, part.size(), "", vorn()) + "9\n" + kHeader +
                "1,1993-12-29,3600,7200,2,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                "2,local/unk,2,0,0,0,0,0,0,0,0,0\n"
                "3,FIDO.B,2,0,0,2\n" +
                record(part + more, part.size() + more.size(), "", vorn()) +
                "9\n");
}

// Ctrl-Z bytes at the end of a log are its end-of-file mark: the log counts
// as read to its end, and lines written after them later are new.
TEST_F(CountedOnceTest, EndOfFileMarkAtTheEnd) {
  const std::string marked = kLog + "\x1a\x1a";
  write_file("VORN.LOG", marked);
  RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + reading(vorn(), marked.size()) +
                           "  processing 12-30-1993\n"
                           "writing to history file (" +
                           h_dat() + ")\n");
  const std::string first =
      kHeader + kLogRecords +
      record(marked, marked.size(), "1993-12-30", vorn()) + "9\n";
  EXPECT_EQ(read_text_output("H.DAT"), first);

  const std::string more = "Begin 12-31-1993 10:00:00 Vorn\n";
  append_file("VORN.LOG", more);
  r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx", "-k"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() +
                           reading_from(vorn(), marked.size() + more.size(),
                                        marked.size()) +
                           "  processing 12-31-1993\n"
                           "writing to history file (" +
                           h_dat() +
                           ")\n"
                           "deleting log file " +
                           vorn() + "\n");
}

// A Ctrl-Z with more after it ends the reading early: said after the log's
// reading, and counted to the mark, so that the next run says it again.
// With -k the logs stay and the block goes, so that nothing after the mark
// is lost unread.
TEST_F(CountedOnceTest, EndOfFileMarkWithMoreAfterIt) {
  const std::string rest = "Begin 12-31-1993 10:00:00\n+ E FIDO.Z 9\n";
  const std::string log = kLog + "\x1a" + rest;
  const std::string goes_on =
      "log file " + vorn() +
      " goes on after its end-of-file mark: the rest was "
      "not read\n";
  const std::string read_to_mark =
      reading(vorn(), log.size()) + "  processing 12-30-1993\n" + goes_on;
  write_file("EARLIER.DAT", "\n0,1,1993-12-29,Rendo v1.0\n");
  const struct {
    const char* what;
    std::vector<std::string> more;
    std::string console;  // after the log's reading
  } failing[] = {
      {"-k",
       {"-k"},
       "writing to history file (" + h_dat() +
           ")\n"
           "removing this run's block from history file (" +
           h_dat() +
           ")\n"
           "not deleting log files: a log was not read to its end\n"},
      {"-k and a command line error",
       {"-k", "extra"},
       "writing to history file (" + h_dat() +
           ")\n"
           "removing this run's block from history file (" +
           h_dat() +
           ")\n"
           "not deleting log files: the command line had errors\n"
           "not deleting log files: a log was not read to its end\n"},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.what);
    write_file("VORN.LOG", log);
    write_file("H.DAT", read_file("EARLIER.DAT"));
    std::vector<std::string> args = {"VORN.LOG", "-lH.DAT", "-rx"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    RunResult r = run_rendo(args);
    EXPECT_EQ(r.status, 1);
    const std::string errors =
        c.more.size() > 1 ? "unknown command line argument: extra\n" : "";
    EXPECT_EQ(r.console, banner() + errors + read_to_mark + c.console);
    EXPECT_TRUE(file_exists("VORN.LOG"));
    EXPECT_EQ(read_file("H.DAT"), read_file("EARLIER.DAT"));
  }

  // Without -k the run goes through; the next one reads on from the mark
  // and meets it again at once.
  write_file("H.DAT", "");
  RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + read_to_mark + "writing to history file (" +
                           h_dat() + ")\n");
  const std::string first = kHeader + kLogRecords +
                            record(log, kLog.size(), "1993-12-30", vorn()) +
                            "9\n";
  EXPECT_EQ(read_text_output("H.DAT"), first);
  r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() +
                           reading_from(vorn(), log.size(), kLog.size()) +
                           goes_on + "writing to history file (" + h_dat() +
                           ")\n"
                           "No log data found!\n");
  EXPECT_EQ(
      read_text_output("H.DAT"),
      first + kHeader + record(log, kLog.size(), "1993-12-30", vorn()) + "9\n");
}

// A log that -k could not delete stays counted: when the system can tell
// beforehand, nothing is deleted and the block goes; when only the
// deletion fails, the others go, the block stays, and the next run passes
// the log over.
TEST_F(CountedOnceTest, LogThatCannotBeDeleted) {
  const std::string earlier =
      testing::native_line_ends("\n0,1,1993-12-29,Rendo v1.0\n");
  ASSERT_TRUE(make_dir("LOGS"));
  write_file("LOGS/A.LOG", kLog);
  const std::string other = "Begin 12-31-1993 10:00:00 Vorn\n";
  write_file("LOGS/B.LOG", other);
  const std::string read_both = reading(log_a(), kLog.size()) +
                                "  processing 12-30-1993\n" +
                                reading(log_b(), other.size()) +
                                "  processing 12-31-1993\n"
                                "writing to history file (" +
                                h_dat() + ")\n";
  {
    SCOPED_TRACE("foreseen");
    write_file("H.DAT", earlier);
    UndeletableLog undeletable("LOGS/A.LOG", UndeletableLog::Kind::kForeseen);
    if (!undeletable.why_not().empty()) {
      GTEST_SKIP() << undeletable.why_not();
    }
    RunResult r = run_rendo({"LOGS/*.LOG", "-lH.DAT", "-rx", "-k"});
    EXPECT_EQ(r.status, 1);
    // On POSIX it is the directory, which holds both.
    const std::string b_too =
        testing::kOnWindows
            ? ""
            : "log file " + log_b() +
                  " cannot be deleted: not deleting log files\n";
    EXPECT_EQ(r.console, banner() + read_both + "log file " + log_a() +
                             " cannot be deleted: not deleting log "
                             "files\n" +
                             b_too +
                             "removing this run's block from history file (" +
                             h_dat() + ")\n");
    EXPECT_EQ(read_file("H.DAT"), earlier);
    EXPECT_TRUE(file_exists("LOGS/A.LOG"));
    EXPECT_TRUE(file_exists("LOGS/B.LOG"));
  }
  {
    SCOPED_TRACE("unforeseen");
    write_file("H.DAT", earlier);
    UndeletableLog undeletable("LOGS/A.LOG", UndeletableLog::Kind::kUnforeseen);
    if (!undeletable.why_not().empty()) {
      GTEST_SKIP() << undeletable.why_not();
    }
    RunResult r = run_rendo({"LOGS/*.LOG", "-lH.DAT", "-rx", "-k"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, banner() + read_both + "deleting log file " + log_a() +
                             "\n"
                             "cannot delete log file " +
                             log_a() +
                             "\n"
                             "deleting log file " +
                             log_b() + "\n");
    EXPECT_TRUE(file_exists("LOGS/A.LOG"));
    EXPECT_FALSE(file_exists("LOGS/B.LOG"));
    const std::string kept = read_file("H.DAT");
    EXPECT_EQ(kept.compare(0, earlier.size(), earlier), 0);
    EXPECT_NE(kept.find("1,1993-12-30,"), std::string::npos);

    r = run_rendo({"LOGS/*.LOG", "-lH.DAT", "-rx", "-k"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, banner() + passed_over(log_a()) +
                             "writing to history file (" + h_dat() +
                             ")\n"
                             "No log data found!\n"
                             "deleting log file " +
                             log_a() +
                             "\n"
                             "cannot delete log file " +
                             log_a() + "\n");
    EXPECT_EQ(read_file("H.DAT"),
              kept + testing::native_line_ends(kHeader + "9\n"));
  }
  RunResult r = run_rendo({"LOGS/*.LOG", "-lH.DAT", "-rx", "-k"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_FALSE(file_exists("LOGS/A.LOG"));
}

// A console that went away (a pipe into head) and a console file at the
// size limit while the logs are deleted: the run goes through, the block
// stays and the logs go. The logs' long names make the console pass the
// 4 KiB that standard output holds back only once the deleting has begun.
TEST_F(CountedOnceTest, ConsoleThatFailsWhileTheLogsAreDeleted) {
  if (!testing::kHasSignals) GTEST_SKIP() << "needs POSIX signals";
  const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (char c = 'A'; c < 'K'; ++c) v.push_back(std::string(240, c) + ".LOG");
    return v;
  }();
  auto write_logs = [&] {
    for (const std::string& name : names) write_file(name, kLog);
  };
  const std::vector<std::string> args = {"*.LOG", "-lH.DAT", "-rx", "-k"};
  write_logs();
  const RunResult expected = run_rendo(args);
  ASSERT_EQ(expected.status, 0) << expected.console;
  const std::string history = read_file("H.DAT");
  ASSERT_LT(expected.console.find("deleting log file"), 4096u);
  ASSERT_GT(expected.console.size(), 4096u);

  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "closed pipe" : "file size limit");
    std::remove("H.DAT");
    write_logs();
    int status;
    if (pipe) {
      status = testing::run_binary_into_closed_pipe(args);
    } else {
      const uint64_t limit = 1 << 20;
      write_file("CONSOLE.OUT", std::string(limit - 100, '-'));
      status =
          testing::run_binary_with_file_size_limit(args, "CONSOLE.OUT", limit);
      EXPECT_EQ(read_file("CONSOLE.OUT").size(), limit);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file("H.DAT"), history);
    for (const std::string& name : names) EXPECT_FALSE(file_exists(name));
  }
}

}  // namespace
}  // namespace rendo
