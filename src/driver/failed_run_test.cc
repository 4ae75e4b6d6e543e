// A run that fails changes nothing lasting: whatever ends it with a status
// other than 0 (an output that cannot be written, a fatal failure after the
// history block was appended, a command line with errors, a rejected
// letter, -l on a file -i read, a history file that cannot be read, an
// interrupt), its logs stay, the history file is byte for byte what it was
// and no message part of it is left to post, so that the next night's run
// counts and posts those logs exactly once. The report file is replaced
// only by a complete report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "testing/log_reading.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::banner;
using testing::file_exists;
using testing::native_separators;
using testing::on_console;
using testing::read_file;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

// One run on 31 December: a packet from 1:234/6 to 1:234/5 with echomail in
// two areas; it tossed and scanned.
constexpr char kLog[] =
    "Begin 12-31-1993 10:00:00 Vorn/386 v2.10 TOSS\n"
    "@ Processing 2C5A1390.PKT S=12970b D=1:234/5 O=1:234/6 (Type 2+)\n"
    "+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)\n"
    "+ E SYSOP ............... 3 (Sent=6) (Dupes=0)\n"
    "* Totals (EMail=15) (Sent=30) (Dupes=1)\n"
    "End 12-31-1993 10:05:00 (300 sec elapsed)\n";

// Console lines of reading kLog as VORN.LOG (289 bytes).
std::string reading() {
  return "reading log file " + on_console("VORN.LOG") +
         " (289 bytes)\n"
         "  processing 12-31-1993\n";
}

// The console's name of the history file HIST.DAT, found or named so.
std::string hist() { return on_console("HIST.DAT"); }

std::string writing(const std::string& shown) {
  return "writing to history file (" + shown + ")\n";
}

// The block -l appends for kLog on 1 January 1994: 10:00:00 and 10:05:00
// are 36000 and 36300 seconds; one run of 300 s with mail in and copies
// sent is toss and scan; the packet's destination comes first. The log's
// record counts all 289 bytes, which are its head and its tail, to the day
// of its End line.
const std::string kBlock =
    "\n"
    "0,2,1994-01-01,Rendo v1.0\n"
    "1,1993-12-31,36000,36300,15,30,1,0,0,12970,1,300,1,0,0,0,0,300\n"
    "2,1:234/5,0,0,0,0,0,0,0,12970,0,0\n"
    "2,1:234/6,15,30,1,0,0,12970,1,0,0,0,FIDO.GENERAL,1\n"
    "3,FIDO.GENERAL,12,24,1,12\n"
    "3,SYSOP,3,6,0,3\n" +
    testing::log_record_for(kLog, 289, "1993-12-31",
                            testing::on_console("VORN.LOG")) +
    "\n"
    "9\n";

// The history before the run: the night before.
constexpr char kEarlier[] =
    "\n"
    "0,1,1993-12-31,Rendo v1.0\n"
    "1,1993-12-30,36000,36300,7,14,0,0,0,5000,1,300,1,0,0,0,0,300\n"
    "2,1:234/6,7,14,0,0,0,5000,1,0,0,0\n"
    "3,FIDO.GENERAL,7,14,0,7\n";

// Console lines of reading kEarlier with -i.
std::string collecting(const std::string& shown) {
  return "collecting data from history file (" + shown +
         ")\n"
         "  processing 1993-12-30\n";
}

std::string removing(const std::string& shown) {
  return "removing this run's block from history file (" + shown + ")\n";
}

const std::string kRemovingMessages = "removing this run's messages from " +
                                      native_separators(as_kept("msg/")) + "\n";

// The console line of message part `part` numbered `number` in -mmsg.
std::string part_in_msg(int part, const char* number, const char* title) {
  return format("writing message part %d to ", part) +
         testing::message_path(as_kept("msg"), number) + " [" + title + "]\n";
}

// A report that cannot be written after the append: the -o switch and the
// console lines it draws. A full disk where the system has a device for
// it (POSIX), else a directory that is not there.
struct FailingReport {
  std::string arg, console;
};
FailingReport failing_report() {
  const std::string full = testing::full_device();
  if (full.empty()) {
    return {"-oNODIR/DAY.RPT",
            "generating report to file NODIR/DAY.RPT\n"
            "cannot open report file (NODIR/DAY.RPT) for output\n"};
  }
  return {"-o" + full, "generating report to file " + full +
                           "\nerror writing " + full + "\n"};
}

std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class FailedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("VORN.LOG", kLog);
    write_file("HIST.DAT", kEarlier);
  }

  // The run failed and changed nothing lasting.
  void expect_nothing_changed(const RunResult& r) {
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_TRUE(file_exists("VORN.LOG"));
    EXPECT_EQ(read_file("HIST.DAT"), kEarlier);
  }

  // The next night's run, its command line right, stores the day once and
  // lets the log go.
  void expect_next_run_counts_once() {
    RunResult next = run_rendo({"VORN.LOG", "-lHIST.DAT", "-k", "-rx"});
    EXPECT_EQ(next.status, 0) << next.console;
    EXPECT_EQ(next.console, banner() + reading() + writing(hist()) +
                                "deleting log file " + on_console("VORN.LOG") +
                                "\n");
    EXPECT_EQ(read_file("HIST.DAT"),
              std::string(kEarlier) + testing::native_line_ends(kBlock));
    EXPECT_FALSE(file_exists("VORN.LOG"));
  }

  // What the nights before left for the run to replace or add to: the
  // report file, and a message directory holding parts 1 and 7 and a
  // directory where part 9 would go.
  void earlier_outputs() {
    write_file("RENDO.RPT", "the report of the night before\n");
    ASSERT_TRUE(testing::make_dir("msg"));
    write_file("msg/1.MSG", "posted long ago");
    write_file("msg/7.msg", "posted the night before");
    ASSERT_TRUE(testing::make_dir("msg/9.MSG"));
  }
  // What a run may leave behind: the names in the working directory (a
  // temporary report file among them), the report file, the history and
  // every entry of the message directory.
  std::string outputs() {
    std::string state;
    for (const std::string& name : testing::directory_names(".")) {
      state += name + "\n";
    }
    for (const char* file : {"RENDO.RPT", "HIST.DAT"}) {
      if (file_exists(file))
        state += std::string(file) + ":\n" + read_file(file);
    }
    return state + testing::directory_snapshot("msg");
  }

  // Declared first: put back after the directory has gone.
  ScopedEnv epoch_{"SOURCE_DATE_EPOCH", "757382400"};  // 1994-01-01
  ScopedEnv tz_{"TZ", "UTC"};
  ScratchDir dir_;
};

// Every way of failing after the append: the block goes again, announced on
// a line of its own (after "Could not create message in", which ends
// without one, a line end comes first).
TEST_F(FailedRunTest, FailureAfterTheAppendTakesTheBlockBack) {
  std::string big_areas = "header\n";
  for (int i = 0; i < 4097; ++i) big_areas += format("P A%04d\n", i);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string tail;  // after "writing to history file"
  };
  std::vector<Case> cases = {
      {"report directory missing",
       {"-rt", "-oNODIR/DAY.RPT"},
       "generating report to file NODIR/DAY.RPT\n"
       "cannot open report file (NODIR/DAY.RPT) for output\n"},
      // The log's two areas come first: the 4095th of the file is one too
      // many.
      {"area table overflowing from the areas file",
       {"-rz", "-aBIG.BBS"},
       "collecting additional areas from " + on_console("BIG.BBS") +
           " ... "
           "unable to allocate space for area A4094 (#4096)\n"},
      {"message directory missing",
       {"-rt", "-mNODIR"},
       native_separators("Could not create message in NODIR/\n")},
  };
  // A full disk where the system has a device for it.
  const FailingReport full = failing_report();
  if (!testing::full_device().empty()) {
    cases.push_back(
        {"report file on a full disk", {"-rt", full.arg}, full.console});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SetUp();
    write_file("BIG.BBS", big_areas);
    RunResult r = run_rendo(with({"VORN.LOG", "-lHIST.DAT", "-k"}, c.args));
    expect_nothing_changed(r);
    EXPECT_EQ(r.console, banner() + reading() + writing(hist()) + c.tail +
                             removing(hist()));
    expect_next_run_counts_once();
  }
}

// A history file this run made is cut to nothing and stays; a device or a
// pipe has no length to cut back to and is left alone.
TEST_F(FailedRunTest, NewFileIsEmptiedAndADeviceLeftAlone) {
  const FailingReport report = failing_report();
  RunResult r = run_rendo({"VORN.LOG", "-lNew.Dat", "-k", "-rt", report.arg});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + reading() + writing(on_console("New.Dat")) +
                           report.console + removing(on_console("New.Dat")));
  ASSERT_TRUE(file_exists("New.Dat"));
  EXPECT_EQ(read_file("New.Dat"), "");
  EXPECT_TRUE(file_exists("VORN.LOG"));

  const std::string null_device = testing::kNullDevice;
  r = run_rendo({"VORN.LOG", "-l" + null_device, "-k", "-rt", report.arg});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + reading() + writing(on_console(null_device)) +
                           report.console);
  EXPECT_TRUE(file_exists("VORN.LOG"));
}

// A file that may not shrink (on Linux a sealed memory file, reached
// through its descriptor's path; on Windows a file with a view of it
// mapped): the cut fails and says so; the logs stay.
TEST_F(FailedRunTest, CutThatFailsSaysErrorWriting) {
  testing::UnshrinkableFile history("SEALED.DAT", kEarlier);
  if (history.path().empty()) {
    GTEST_SKIP() << "the system gives no file that cannot be cut back";
  }
  const std::string name = history.path();
  const std::string shown = on_console(name);
  const FailingReport report = failing_report();
  RunResult r = run_rendo({"VORN.LOG", "-l" + name, "-k", "-rt", report.arg});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + reading() + writing(shown) + report.console +
                           removing(shown) + "error writing " + shown + "\n");
  EXPECT_TRUE(file_exists("VORN.LOG"));
}

// The typos of a nightly command line: the run goes on, keeps its logs,
// leaves the history as it was and ends with status 1.
TEST_F(FailedRunTest, CommandLineWithErrorsKeepsTheLogsAndTheHistory) {
  write_file("RENDO.DAT", kEarlier);
  const std::string not_deleting =
      "not deleting log files: the command line had errors\n";
  const struct {
    std::vector<std::string> args;
    std::string console;  // after the banner
  } cases[] = {
      // A digit one for the l: no history at all.
      {{"VORN.LOG", "-1hist.dat", "-k", "-rx"},
       "unknown command line switch: -1hist.dat\n" + reading() + not_deleting},
      // A blank after -l: the default history got the block.
      {{"VORN.LOG", "-l", "hist.dat", "-k", "-rx"},
       "unknown command line argument: hist.dat\n" + reading() +
           writing(on_console("RENDO.DAT")) +
           removing(on_console("RENDO.DAT")) + not_deleting},
      {{"VORN.LOG", "-lHIST.DAT", "-k", "-rx", "-f"},
       "-f switch requires exactly one character [-f.]\n" + reading() +
           writing(hist()) + removing(hist()) + not_deleting},
      {{"VORN.LOG", "-lHIST.DAT", "-k", "-rx", "-o"},
       "switch -o requires a value\n" + reading() + writing(hist()) +
           removing(hist()) + not_deleting},
      // Without -k, or with no log read, no log would have gone anyway.
      {{"VORN.LOG", "-lHIST.DAT", "-rx", "-j"},
       "unknown command line switch: -j\n" + reading() + writing(hist()) +
           removing(hist())},
      {{"-iHIST.DAT", "-k", "-rx", "-j"},
       "unknown command line switch: -j\n" + collecting(hist())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    RunResult r = run_rendo(c.args);
    expect_nothing_changed(r);
    EXPECT_EQ(r.console, banner() + c.console);
    EXPECT_EQ(read_file("RENDO.DAT"), kEarlier);
  }
  expect_next_run_counts_once();
}

// A rejected letter ends the run before anything is done, and a batch job
// sees it.
TEST_F(FailedRunTest, RejectedLetterDoesNothingAndEndsWithStatusOne) {
  const struct {
    const char* letter;
    const char* message;
  } cases[] = {
      {"-rq", "Report selection must be D|N|R|T|Z|A|X\n"},
      {"-dX", "Dupe report sort order must be C|N\n"},
      {"-nX", "Network traffic sort order must be D|I|N|O|P|0\n"},
      {"-sX", "EchoMail area sort order must be A|D|I|N|0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    RunResult r = run_rendo({"VORN.LOG", "-lHIST.DAT", "-k", c.letter});
    expect_nothing_changed(r);
    EXPECT_EQ(r.console, banner() + c.message +
                             "Usage: RENDO [logfile] [-switches ...]\n"
                             "   or: RENDO HELP  for more help\n");
    EXPECT_FALSE(file_exists("RENDO.RPT"));
  }
  expect_next_run_counts_once();
}

// -l on a file -i read would append the history to itself. Whatever names
// it (a pattern, another case, another path, a link), it is the same file,
// and it stays as it was; the reports are still written.
TEST_F(FailedRunTest, HistoryReadWithIIsNotWrittenTo) {
  ASSERT_TRUE(testing::make_hard_link("HIST.DAT", "HARD.DAT"));
  // Windows makes symbolic links for administrators only.
  const bool soft = testing::make_symlink("HIST.DAT", "SOFT.DAT");
  ASSERT_TRUE(testing::make_dir("sub"));
  struct Case {
    std::vector<std::string> args;
    std::string reading;  // the history files read
    std::string shown;    // the -l name in messages
  };
  // -i shows the files it found by their names on disk, -l its name as
  // given.
  std::vector<Case> cases = {
      {{"-iHIST.DAT", "-lHIST.DAT"}, collecting(hist()), hist()},
      {{"-iH*.DAT", "-lHIST.DAT"},
       collecting(on_console("HARD.DAT")) +
           "collecting data from history file (" + hist() + ")\n",
       hist()},
      {{"-ihist.dat", "-lHist.Dat"},
       collecting(hist()),
       on_console("Hist.Dat")},
      {{"-iHIST.DAT", "-lsub/../HIST.DAT"},
       collecting(hist()),
       on_console("sub/../HIST.DAT")},
      {{"-iHIST.DAT", "-lHARD.DAT"},
       collecting(hist()),
       on_console("HARD.DAT")},
  };
  if (soft) {
    cases.push_back({{"-iSOFT.DAT", "-lHIST.DAT"},
                     collecting(on_console("SOFT.DAT")),
                     hist()});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::filesystem::remove("RENDO.RPT");
    RunResult r = run_rendo(with({"VORN.LOG", "-k", "-rt"}, c.args));
    expect_nothing_changed(r);
    EXPECT_EQ(r.console, banner() + c.reading + reading() + "history file (" +
                             c.shown +
                             ") was read with -i: not writing to it\n"
                             "generating report to file RENDO.RPT\n");
    EXPECT_TRUE(file_exists("RENDO.RPT"));
  }

  // The history alone, into itself.
  RunResult r = run_rendo({"-iHIST.DAT", "-lHIST.DAT", "-rx"});
  expect_nothing_changed(r);
  EXPECT_EQ(r.console, banner() + collecting(hist()) + "history file (" +
                           hist() + ") was read with -i: not writing to it\n");

  // Another file takes the block.
  r = run_rendo({"VORN.LOG", "-iHIST.DAT", "-lNEW.DAT", "-rx"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console, banner() + collecting(hist()) + reading() +
                           writing(on_console("NEW.DAT")));
}

uintmax_t size_of(const char* path) {
  std::error_code error;
  return std::filesystem::file_size(path, error);
}

// The run waits after its append, opening a FIFO that nobody reads as its
// report file, and is interrupted there: the block goes again, the log
// stays, and the process ends as the signal ends it. Under nohup a hangup
// stays ignored, and the next signal does it.
TEST_F(FailedRunTest, InterruptAfterTheAppendTakesTheBlockBack) {
  if (!testing::kHasSignals) {
    GTEST_SKIP() << "POSIX only: signals sent to a program in the background, "
                    "held up by a FIFO (an interrupt on Windows is tested in "
                    "the platform's own tests)";
  }
  using testing::Signal;
  ASSERT_TRUE(testing::make_fifo("FIFO"));
  const struct {
    const char* what;
    std::vector<Signal> signals;
    bool hup_ignored;
    Signal ends_by;
  } cases[] = {
      {"SIGTERM", {Signal::kTerminate}, false, Signal::kTerminate},
      {"SIGINT", {Signal::kInterrupt}, false, Signal::kInterrupt},
      {"SIGHUP", {Signal::kHangUp}, false, Signal::kHangUp},
      // A caught SIGHUP would end it first: pending signals come lowest
      // number first.
      {"SIGHUP under nohup, then SIGTERM",
       {Signal::kHangUp, Signal::kTerminate},
       true,
       Signal::kTerminate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::BackgroundRun run(
        {"VORN.LOG", "-lHIST.DAT", "-k", "-rt", "-oFIFO"}, "console.out",
        c.hup_ignored);
    ASSERT_TRUE(run.started());
    // The block is in once the file has grown; the program already waits
    // for interrupts when it appends.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (size_of("HIST.DAT") == sizeof kEarlier - 1 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(size_of("HIST.DAT"), sizeof kEarlier - 1 + kBlock.size());
    // The lock stays with the block: no other run appends behind it.
    RunResult other = run_rendo({"VORN.LOG", "-lHIST.DAT", "-rx"});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(
        other.console.find("Can't open history file (HIST.DAT) for write\n"),
        std::string::npos);
    for (Signal signal : c.signals) run.send(signal);
    int status = 0;
    const std::optional<Signal> ended_by = run.wait(&status);
    ASSERT_TRUE(ended_by.has_value()) << status << read_file("console.out");
    EXPECT_EQ(*ended_by, c.ends_by);
    EXPECT_EQ(read_file("HIST.DAT"), kEarlier);
    EXPECT_TRUE(file_exists("VORN.LOG"));
  }
  std::filesystem::remove("console.out");
  std::filesystem::remove("FIFO");
  expect_next_run_counts_once();
}

// However a run with messages fails, the parts it made go again, after its
// block (and, after "Could not create message in", a line end first): the
// message directory, the report file and the history are as they were, and
// no temporary report file is left.
TEST_F(FailedRunTest, FailedRunLeavesNoMessagesAndNoHalfReport) {
  const std::string read_and_stored =
      reading() + writing(hist()) + "generating report to file RENDO.RPT\n";
  const std::string part_8 = part_in_msg(1, "8", "EchoMail Traffic");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string console;  // after the banner
    uint64_t disk_bytes;  // files cannot grow past this (0: no limit)
    std::string log = kLog;
    bool part_9_free = false;  // else msg/9.MSG is a directory
  };
  std::vector<Case> cases = {
      {"the second part cannot be made",
       {"-rdt", "-mmsg", "-oRENDO.RPT"},
       read_and_stored + part_in_msg(1, "8", "Duplicate Statistics") +
           "Could not create message in " + native_separators(as_kept("msg/")) +
           "\n" + removing(hist()) + kRemovingMessages,
       0},
      {"a typo on the command line",
       {"-rt", "-mmsg", "-j"},
       "unknown command line switch: -j\n" + reading() + writing(hist()) +
           part_8 + removing(hist()) + kRemovingMessages +
           "not deleting log files: the command line had errors\n",
       0},
  };
  if (testing::kHasFileSizeLimit) {
    // The history fits, the message part and the report do not.
    cases.push_back({"a full disk",
                     {"-rt", "-mmsg", "-oRENDO.RPT"},
                     read_and_stored + part_8 +
                         "error writing msg/8.msg\n"
                         "error writing RENDO.RPT\n" +
                         removing(hist()) + kRemovingMessages,
                     600});
  }
  if (testing::kHasFileSizeLimit) {
    // The disk fills up in the third part: the first two, Runtime
    // Statistics and 99 short areas of EchoMail Traffic (8.4 KB), and the
    // history (7.7 KB) fit in 9000 bytes; the next 100 areas, with long
    // tags, do not (10.4 KB).
    std::string log =
        "Begin 12-31-1993 10:00:00 Vorn/386 v2.10 TOSS\n"
        "@ Processing 2C5A1390.PKT S=12970b D=1:234/5 O=1:234/6 (Type 2+)\n";
    for (int i = 0; i < 99; ++i) {
      log += format("+ E A%03d 2 (Sent=0) (Dupes=0)\n", i);
    }
    for (int i = 0; i < 100; ++i) {
      log += format(
          "+ E Z%03d.A.MUCH.LONGER.AREA.TAG.THAT.GOES.ON 2 (Sent=0) "
          "(Dupes=0)\n",
          i);
    }
    log += "End 12-31-1993 10:05:00 (300 sec elapsed)\n";
    cases.push_back({"a full disk in a later part of the series",
                     {"-rrt", "-mmsg"},
                     "reading log file " + on_console("VORN.LOG") + " (" +
                         std::to_string(log.size()) + " bytes)\n" +
                         "  processing 12-31-1993\n" + writing(hist()) +
                         "no filename matching (" + on_console("AREAS.BBS") +
                         ")\n"
                         "  using only 199 areas identified in " +
                         on_console("VORN.LOG") + "\n" +
                         part_in_msg(1, "8", "Runtime Statistics") +
                         part_in_msg(2, "9", "EchoMail Traffic") +
                         part_in_msg(3, "10", "EchoMail Traffic (continued)") +
                         "error writing msg/10.msg\n" + removing(hist()) +
                         kRemovingMessages,
                     9000,
                     log,
                     true});
  }
  if (!testing::full_device().empty()) {
    // Every part is written before the report file fails.
    cases.push_back(
        {"a report file that cannot be written after the messages",
         {"-rdt", "-mmsg", "-o/dev/full"},
         reading() + writing(hist()) + "generating report to file /dev/full\n" +
             part_in_msg(1, "8", "Duplicate Statistics") +
             part_in_msg(2, "9", "EchoMail Traffic") +
             "error writing /dev/full\n" + removing(hist()) + kRemovingMessages,
         0,
         kLog,
         true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SetUp();
    write_file("VORN.LOG", c.log);
    earlier_outputs();
    if (c.part_9_free) std::filesystem::remove("msg/9.MSG");
    const std::string before = outputs();
    const std::vector<std::string> args =
        with({"VORN.LOG", "-lHIST.DAT", "-k"}, c.args);
    RunResult r = c.disk_bytes > 0
                      ? testing::run_on_full_disk(args, c.disk_bytes)
                      : run_rendo(args);
    expect_nothing_changed(r);
    EXPECT_EQ(r.console, banner() + c.console);
    EXPECT_EQ(outputs(), before);
  }
}

// The reports were written completely, and only the end of the run fails
// it (the history cannot be written, a typo, -l on the file -i read): the
// report file is the new one, in place; the message parts go all the same,
// since the logs stay to be posted again.
TEST_F(FailedRunTest, CompleteReportStaysWhenTheRunFailsAfterIt) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> same_report;  // a good run's switches
  } cases[] = {
      {"the history cannot be opened", {"-lNODIR/H.DAT"}, {}},
      {"a typo", {"-lHIST.DAT", "-j"}, {}},
      {"-l on the file -i read", {"-iHIST.DAT", "-lHIST.DAT"}, {"-iHIST.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SetUp();
    earlier_outputs();
    const std::string messages = testing::directory_snapshot("msg");
    ASSERT_EQ(run_rendo(with({"VORN.LOG", "-rt", "-oGOOD.RPT"}, c.same_report))
                  .status,
              0);
    const std::string good = read_file("GOOD.RPT");
    RunResult r = run_rendo(
        with({"VORN.LOG", "-k", "-rt", "-mmsg", "-oRENDO.RPT"}, c.args));
    expect_nothing_changed(r);
    EXPECT_NE(r.console.find(kRemovingMessages), std::string::npos)
        << r.console;
    EXPECT_EQ(read_file("RENDO.RPT"), good);
    EXPECT_EQ(testing::directory_snapshot("msg"), messages);
    EXPECT_EQ(testing::directory_names("."),
              (std::vector<std::string>{"GOOD.RPT", "HIST.DAT", "RENDO.RPT",
                                        "VORN.LOG", "msg"}));
  }
}

// A history file that -i finds but cannot open (on POSIX a name holding a
// backslash, which the program takes for a separator, also as root, and a
// file of no permissions where the tests do not run as root; on Windows a
// file another program holds): the run goes on without it, but the reports
// lack its days and a block would too, so the run ends with status 1, its
// block taken back, its messages removed and its logs kept.
TEST_F(FailedRunTest, HistoryFileThatCannotBeOpenedFailsTheRun) {
  std::vector<std::string> unreadable;
  if (!testing::kOnWindows) {
    unreadable.push_back("H\\X.DAT");
    if (!testing::running_as_root()) unreadable.push_back("HNONE.DAT");
  } else {
    unreadable.push_back("HX.DAT");
  }
  for (const std::string& name : unreadable) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    SetUp();
    earlier_outputs();
    write_file(name, kEarlier);
    write_file("OUT.DAT", kEarlier);
    if (name == "HNONE.DAT") {
      std::filesystem::permissions(name, std::filesystem::perms::none);
    }
    testing::HeldWithoutSharing held(name);
    if (testing::kOnWindows) {
      ASSERT_TRUE(held.holds());
    }
    const std::string messages = testing::directory_snapshot("msg");
    const std::string shown = on_console(name);
    // HIST.DAT sorts first.
    RunResult r = run_rendo({"VORN.LOG", "-iH*.DAT", "-lOUT.DAT", "-k", "-rt",
                             "-mmsg", "-oRENDO.RPT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              banner() + collecting(hist()) + "can't open history file (" +
                  shown + ") for read.\n" + reading() +
                  writing(on_console("OUT.DAT")) +
                  "generating report to file RENDO.RPT\n" +
                  part_in_msg(1, "8", "EchoMail Traffic") +
                  removing(on_console("OUT.DAT")) + kRemovingMessages);
    EXPECT_EQ(read_file("OUT.DAT"), kEarlier);
    EXPECT_TRUE(file_exists("VORN.LOG"));
    EXPECT_EQ(testing::directory_snapshot("msg"), messages);
    // The report of what could be read stays.
    EXPECT_NE(read_file("RENDO.RPT").find("EchoMail Traffic"),
              std::string::npos);

    // The history alone, when it is all unreadable: nothing to report on,
    // and yet not a success.
    r = run_rendo({"-i" + (name == "H\\X.DAT" ? "H?X.DAT" : name), "-rt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, banner() + "can't open history file (" + shown +
                             ") for read.\n"
                             "No log data found!\n");
  }
}

// The run is held in the middle of its message series, waiting for the
// reader of a FIFO (its report file, or its console), and is sent SIGTERM
// there: every part it made goes, with its block and its report file not
// yet in place, and it ends by the signal.
TEST_F(FailedRunTest, InterruptDuringTheMessageSeriesTakesItAllBack) {
  if (!testing::kHasSignals) {
    GTEST_SKIP() << "POSIX only: a program in the background held up by a "
                    "FIFO and sent a signal";
  }
  // About 300 parts, whose announcements alone fill the console's pipe.
  write_file("VORN.LOG", testing::many_dupes_log(30, 3000));
  earlier_outputs();
  std::filesystem::remove("msg/9.MSG");  // every part can be made
  ASSERT_TRUE(testing::make_fifo("FIFO"));
  write_file("console.out", "");
  const std::string before = outputs();
  const size_t parts_before = testing::directory_names("msg").size();
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* console;
  } cases[] = {
      {"report file", {"-oFIFO"}, "console.out"},
      {"console", {"-oRENDO.RPT"}, "FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FifoReader fifo("FIFO");
    ASSERT_TRUE(fifo.opened());
    testing::BackgroundRun run(
        with({"VORN.LOG", "-lHIST.DAT", "-k", "-rd", "-mmsg"}, c.args),
        c.console, false);
    ASSERT_TRUE(run.started());
    // The FIFO is read until the series has begun, and then no more: the
    // run cannot get to its end.
    std::string read;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testing::directory_names("msg").size() < parts_before + 2 &&
           std::chrono::steady_clock::now() < deadline) {
      fifo.read_available(&read);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(testing::directory_names("msg").size(), parts_before + 2);
    run.send(testing::Signal::kTerminate);
    int status = 0;
    const std::optional<testing::Signal> ended_by = run.wait(&status);
    ASSERT_TRUE(ended_by.has_value()) << status;
    EXPECT_EQ(*ended_by, testing::Signal::kTerminate);
    EXPECT_EQ(outputs(), before);
  }
}

}  // namespace
}  // namespace rendo
