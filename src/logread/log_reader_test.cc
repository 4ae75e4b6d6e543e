#include "logread/log_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::banner;
using testing::file_exists;
using testing::on_console;
using testing::run_rendo;
using testing::ScratchDir;
using testing::write_file;

std::string repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

const char kDayOne[] =
    "B 01-01-1994 10:00:00 Vorn\r\n"
    "@ Processing 00000001.PKT S=100b D=1:1/1 O=2:2/2\r\n"
    "+ E FIDO.GENERAL ..... 5 (Sent=10) (Dupes=1)\r\n"
    "* Totals (EMail=5) (Sent=10) (Dupes=1)\r\n"
    "E 01-01-1994 10:05:00 (300 sec)\r\n";

TEST(ReadLogsTest, ReadsEveryMatchInNameOrder) {
  ScratchDir dir;
  write_file("VORN2.LOG", "B 01-02-1994 10:00:00\n");
  write_file("vorn1.log", kDayOne);
  write_file("VORN3.LOG", "+ E FIDO.GENERAL 1\n");
  write_file("VORN.TXT", "B 01-09-1994 10:00:00\n");
  testing::RunResult r = run_rendo({"vorn?.log", "-rx"});
  EXPECT_EQ(r.status, 0);
  // In byte order of the names on disk, and shown so.
  EXPECT_EQ(r.console, banner() + "reading log file " +
                           on_console("VORN2.LOG") +
                           " (22 bytes)\n"
                           "  processing 01-02-1994\n"
                           "reading log file " +
                           on_console("VORN3.LOG") +
                           " (19 bytes)\n"
                           "reading log file " +
                           on_console("vorn1.log") +
                           " (197 bytes)\n"
                           "  processing 01-01-1994\n");
}

TEST(ReadLogsTest, CountsOfAllFilesAddUp) {
  ScratchDir dir;
  // The first file ends with a totals line and a packet whose origin is
  // known; neither carries into the next file. Its day does: lines before
  // the first Begin of the next file count into it.
  write_file("A.LOG", std::string(kDayOne) +
                          "* Totals (EMail=1) (Sent=0)\n"
                          "@ Processing 00000002.PKT S=5b O=3:3/3\n");
  write_file("B.LOG",
             "+ E FIDO.GENERAL 2\n"
             "E 01-01-1994 11:00:00 (40 sec)\n");
  Console console;
  Store store;
  Options options;
  options.log_name = "*.LOG";
  LogsRead read;
  read_logs(options, -1, store, console, &read);
  EXPECT_EQ(read.paths, (std::vector<std::string>{"A.LOG", "B.LOG"}));
  ASSERT_EQ(store.dates.count(), 1);
  const DateStats& day = store.dates[0];
  EXPECT_EQ(day.echo_in, 7u);
  EXPECT_EQ(day.packets, 2u);
  EXPECT_EQ(day.runs, 2u);
  EXPECT_EQ(day.run_time, 340u);
  EXPECT_EQ(day.toss_scan_time, 300u);
  EXPECT_EQ(day.toss_time, 0u);
  EXPECT_EQ(day.last_time, 39600u);
  ASSERT_EQ(store.nodes.count(), 4);
  EXPECT_EQ(store.nodes[1].address, "2:2/2");
  EXPECT_EQ(store.nodes[1].echo_in, 5u);
  EXPECT_EQ(store.nodes[2].address, "3:3/3");
  EXPECT_EQ(store.nodes[2].echo_in, 0u);
  EXPECT_EQ(store.nodes[3].address, "local/unk");
  EXPECT_EQ(store.nodes[3].echo_in, 2u);
  EXPECT_EQ(console.captured(), "reading log file " + on_console("A.LOG") +
                                    " (264 bytes)\n"
                                    "  processing 01-01-1994\n"
                                    "reading log file " +
                                    on_console("B.LOG") + " (50 bytes)\n");
}

// On a terminal; a progress line that was shown ends with the file's
// final figure. A file or a pipe gets no progress line and no CR at all.
TEST(ReadLogsTest, ProgressLineAfterEvery351Lines) {
  ScratchDir dir;
  const std::string line = "; x\r\n";  // 5 bytes, read as 4 plus 1
  write_file("L350.LOG", repeat(line, 350));
  write_file("L351.LOG", repeat(line, 351));
  write_file("L701.LOG", repeat(line, 701));
  write_file("L702.LOG", repeat(line, 702));
  testing::RunResult r = run_rendo({"L*.LOG", "-rx"}, Console::kTerminal);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "\rreading log file " +
                           on_console("L350.LOG") +
                           " (1750 bytes)\n"
                           "\rreading log file " +
                           on_console("L351.LOG") +
                           " (1755 bytes)\n"
                           "  1755 bytes (100%)            \r"
                           "\rreading log file " +
                           on_console("L701.LOG") +
                           " (3505 bytes)\n"
                           "  1755 bytes (50%)            \r"
                           "  3505 bytes (100%)            \r"
                           "\rreading log file " +
                           on_console("L702.LOG") +
                           " (3510 bytes)\n"
                           "  1755 bytes (50%)            \r"
                           "  3510 bytes (100%)            \r"
                           "No log data found!\n");

  r = run_rendo({"L*.LOG", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "reading log file " + on_console("L350.LOG") +
                           " (1750 bytes)\n"
                           "reading log file " +
                           on_console("L351.LOG") +
                           " (1755 bytes)\n"
                           "reading log file " +
                           on_console("L701.LOG") +
                           " (3505 bytes)\n"
                           "reading log file " +
                           on_console("L702.LOG") +
                           " (3510 bytes)\n"
                           "No log data found!\n");
}

// A line counts a carriage return only when it had one, so the count ends
// at the file's size whatever its line ends.
TEST(ReadLogsTest, ProgressCountsTheBytesTheFileHolds) {
  ScratchDir dir;
  struct Case {
    std::string log;
    std::string progress;
  };
  const Case cases[] = {
      // 351 lines of 4 bytes: the 351st line ends the file.
      {repeat("; x\n", 351), "  1404 bytes (100%)            \r"},
      {repeat("; x\n", 400),
       "  1404 bytes (87%)            \r  1600 bytes (100%)            \r"},
      // 4 + 1 bytes a line; a lone CR is text.
      {repeat("; x\r\n", 351), "  1755 bytes (100%)            \r"},
      {repeat("; \rx\n", 351), "  1755 bytes (100%)            \r"},
      {repeat("; x\n", 200) + repeat("; x\r\n", 151),
       "  1555 bytes (100%)            \r"},
  };
  for (const Case& c : cases) {
    write_file("VORN.LOG", c.log);
    testing::RunResult r = run_rendo({"-rx"}, Console::kTerminal);
    EXPECT_EQ(r.console,
              banner() +
                  format("\rreading log file %s (%llu bytes)\n",
                         on_console("VORN.LOG").c_str(),
                         static_cast<unsigned long long>(c.log.size())) +
                  c.progress + "No log data found!\n");
  }
}

// The program itself, as a cron job and a sysop at a terminal run it: a
// pipe gets no progress line and no carriage return at all; a terminal
// gets the progress lines, the last at the log's full size, each overwritten
// by the line after it.
TEST(ReadLogsTest, ProgressOnlyOnATerminalOfTheRealProgram) {
  ScratchDir dir;
  write_file("VORN.LOG", repeat("; x\n", 800));  // 3200 bytes
  testing::RunResult piped = testing::run_binary({"-rx", "-q"});
  EXPECT_EQ(piped.status, 0);
  // Windows' console lines end in CR LF; no other CR may stand anywhere.
  std::string lines;
  for (size_t i = 0; i < piped.console.size(); ++i) {
    if (testing::kOnWindows && piped.console.compare(i, 2, "\r\n") == 0) ++i;
    lines += piped.console[i];
  }
  const std::string reading =
      "reading log file " + on_console("VORN.LOG") + " (3200 bytes)\n";
  const std::string read_time = "Log read time: ";
  EXPECT_TRUE(lines.starts_with(banner() + reading + read_time)) << lines;
  EXPECT_TRUE(lines.ends_with("            \nNo log data found!\n")) << lines;
  EXPECT_EQ(lines.find('\r'), std::string::npos) << lines;

  if (!testing::kHasTerminals) GTEST_SKIP() << "no pseudo-terminals";
  testing::RunResult shown = testing::run_binary_on_terminal({"-rx", "-q"});
  EXPECT_EQ(shown.status, 0);
  // 1404 of 3200 bytes after line 351 is 43 %, 2808 after line 702 87 %.
  const std::string progress = "\r" + reading +
                               "  1404 bytes (43%)            \r"
                               "  2808 bytes (87%)            \r"
                               "  3200 bytes (100%)            \r"
                               "\r" +
                               read_time;
  ASSERT_TRUE(shown.console.starts_with(banner() + progress)) << shown.console;
  EXPECT_TRUE(shown.console.ends_with("            \nNo log data found!\n"));
}

TEST(ReadLogsTest, NulEndsTheTextOfALine) {
  ScratchDir dir;
  std::string text("B 01-01-1994 10:00:00\n+ E AREA 5\0 (Sent=3)\n", 43);
  text += repeat(std::string("; x\0yz\n", 7), 349);
  write_file("VORN.LOG", text);
  Console console(Console::kTerminal);
  Store store;
  LogParser parser;
  read_log_file("VORN.LOG", 1, &parser, store, console);
  ASSERT_EQ(store.areas.count(), 1);
  EXPECT_EQ(store.areas[0].echo_in, 5u);
  EXPECT_EQ(store.areas[0].echo_sent, 0u);
  // 22, 10, then 349 times 3: no carriage return was taken away.
  EXPECT_EQ(console.captured(), "\rreading log file " + on_console("VORN.LOG") +
                                    " (1 bytes)\n"
                                    "  processing 01-01-1994\n"
                                    "  1079 bytes (107900%)            \r");
}

TEST(ReadLogsTest, OfALongLineOnlyTheFirstPieceCounts) {
  ScratchDir dir;
  // A 5000-character line arrives in three pieces of up to 2046; the two
  // that continue it are no lines, whatever they begin with.
  std::string first = "B 01-01-1994 10:00:00";
  std::string second = "+ E SECOND 3";
  std::string third = "+ E THIRD 4";
  std::string line = first + std::string(2046 - first.size(), ' ') + second +
                     std::string(2046 - second.size(), ' ') + third;
  line += std::string(5000 - line.size(), ' ');
  std::string text = line + "\r\n";
  text += repeat("; x\n", 348);
  write_file("VORN.LOG", text);
  Console console(Console::kTerminal);
  Store store;
  LogParser parser;
  read_log_file("VORN.LOG", 0, &parser, store, console);
  EXPECT_EQ(store.areas.count(), 0);
  ASSERT_EQ(store.dates.count(), 1);
  EXPECT_EQ(store.dates[0].echo_in, 0u);
  // Size 0 in the directory entry: never a progress line.
  EXPECT_EQ(console.captured(), "\rreading log file " + on_console("VORN.LOG") +
                                    " (0 bytes)\n"
                                    "  processing 01-01-1994\n");

  // The pieces and the lines after them make 351 reads: 2046 + 2046 +
  // 910 (the carriage return counts at the line's end only) + 348 * 4
  // bytes, the file's size.
  Console again(Console::kTerminal);
  Store other;
  LogParser other_parser;
  read_log_file("VORN.LOG", text.size(), &other_parser, other, again);
  EXPECT_EQ(again.captured(), "\rreading log file " + on_console("VORN.LOG") +
                                  " (6394 bytes)\n"
                                  "  processing 01-01-1994\n"
                                  "  6394 bytes (100%)            \r");
}

TEST(ReadLogsTest, EmptyLog) {
  ScratchDir dir;
  write_file("EMPTY.LOG", "");
  testing::RunResult r = run_rendo({"empty.log", "-rx"});
  EXPECT_EQ(r.status, 0);
  // Found by the name typed, shown by its name on disk.
  EXPECT_EQ(r.console, banner() + "reading log file " +
                           on_console("EMPTY.LOG") +
                           " (0 bytes)\n"
                           "No log data found!\n");
}

TEST(ReadLogsTest, MissingDefaultLog) {
  ScratchDir dir;
  testing::RunResult r = run_rendo({"-rx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + "cannot locate log filename matching (" +
                           on_console("VORN.LOG") + ")\n");

  // With -i and no log named the logs are not looked for at all.
  write_file("RENDO.DAT", "");
  r = run_rendo({"-i", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           on_console("RENDO.DAT") +
                           ")\n"
                           "No log data found!\n");
}

TEST(ReadLogsTest, NoMatchWithHistoryIsSilent) {
  ScratchDir dir;
  Console console;
  Store store;
  Options options;
  options.log_name = "GONE*.LOG";
  options.history_in = 1;
  LogsRead read;
  read_logs(options, -1, store, console, &read);
  EXPECT_EQ(console.captured(), "");
  EXPECT_TRUE(read.paths.empty());
  options.history_in = 0;
  EXPECT_THROW(read_logs(options, -1, store, console, &read), ExitProgram);
  EXPECT_EQ(console.captured(), "cannot locate log filename matching (" +
                                    on_console("GONE*.LOG") + ")\n");
}

TEST(ReadLogsTest, ALogThatCannotBeOpenedEndsTheRun) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "a name holding '\\' is a directory and a name on Windows";
  }
  ScratchDir dir;
  write_file("A.LOG", kDayOne);
  // A name with a backslash reads as a directory and a file name, which do
  // not exist, so the match cannot be opened (also when run as root).
  write_file("B\\C.LOG", kDayOne);
  testing::RunResult r = run_rendo({"*.LOG", "-rx", "-k"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() +
                           "reading log file A.LOG (197 bytes)\n"
                           "  processing 01-01-1994\n"
                           "cannot open log file (B\\C.LOG) for input\n");
  EXPECT_TRUE(file_exists("A.LOG"));
}

// On Windows the program writing a log may hold it without sharing: the
// search finds it, but it cannot be opened.
TEST(ReadLogsTest, ALogHeldByAnotherProgramEndsTheRun) {
  if (!testing::kOnWindows) GTEST_SKIP() << "Windows share modes";
  ScratchDir dir;
  write_file("A.LOG", kDayOne);
  write_file("B.LOG", kDayOne);
  testing::HeldWithoutSharing held("B.LOG");
  ASSERT_TRUE(held.holds());
  testing::RunResult r = run_rendo({"*.LOG", "-rx", "-k"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() +
                           "reading log file a.log (197 bytes)\n"
                           "  processing 01-01-1994\n"
                           "cannot open log file (b.log) for input\n");
  EXPECT_TRUE(file_exists("A.LOG"));
}

TEST(ReadLogsTest, ReadTimeWithDebugging) {
  ScratchDir dir;
  write_file("VORN.LOG", "; nothing\n");
  const std::string reading =
      "reading log file " + on_console("VORN.LOG") + " (10 bytes)\n";
  testing::RunResult r = run_rendo({"-rx", "-q"});
  EXPECT_EQ(r.console, banner() + reading +
                           "Log read time:   0.0            \n"
                           "No log data found!\n");
  // A terminal's lines return over a progress line that may stand there.
  r = run_rendo({"-rx", "-q"}, Console::kTerminal);
  EXPECT_EQ(r.console, banner() + "\r" + reading +
                           "\rLog read time:   0.0            \n"
                           "No log data found!\n");
}

TEST(ReadLogsTest, DeletesExactlyTheLogsRead) {
  ScratchDir dir;
  write_file("VORN1.LOG", kDayOne);
  write_file("VORN2.LOG", kDayOne);
  write_file("OTHER.LOG", kDayOne);
  testing::RunResult r = run_rendo({"VORN*.LOG", "-rx", "-k"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "reading log file " +
                           on_console("VORN1.LOG") +
                           " (197 bytes)\n"
                           "  processing 01-01-1994\n"
                           "reading log file " +
                           on_console("VORN2.LOG") +
                           " (197 bytes)\n"
                           "deleting log file " +
                           on_console("VORN1.LOG") +
                           "\n"
                           "deleting log file " +
                           on_console("VORN2.LOG") + "\n");
  EXPECT_FALSE(file_exists("VORN1.LOG"));
  EXPECT_FALSE(file_exists("VORN2.LOG"));
  EXPECT_TRUE(file_exists("OTHER.LOG"));

  // With -i and no log named, nothing was read and nothing goes.
  write_file("VORN.LOG", kDayOne);
  write_file("RENDO.DAT", "");
  r = run_rendo({"-i", "-rx", "-k"});
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           on_console("RENDO.DAT") +
                           ")\n"
                           "No log data found!\n");
  EXPECT_TRUE(file_exists("VORN.LOG"));
}

}  // namespace
}  // namespace rendo
