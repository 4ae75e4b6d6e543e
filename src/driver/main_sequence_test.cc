/*
 * Runs the whole program on short command lines and compares the exit status and, nearly
 * everywhere, the complete console text, so an extra or missing line fails as much as a wrong one.
 * Each test makes its ScratchDir before it writes files or starts a run, since the logs are given
 * by relative names. Expected text is put together from banner() and the pieces that follow, in
 * the order the run prints them. Most tests go through run_rendo; the last two use run_binary,
 * whose expected text first passes through native_line_ends.
 */
#include "driver/main_sequence.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::banner;
using testing::make_dir;
using testing::native_line_ends;
using testing::on_console;
using testing::run_binary;
using testing::run_rendo;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_file;

// Compared as one string, closing newline included. It follows the banner directly when there are
// no arguments, and follows the message when a sort or report letter is rejected.
const char kShortUsage[] =
    "Usage: RENDO [logfile] [-switches ...]\n"
    "   or: RENDO HELP  for more help\n";

// The long help, line by line.
const std::vector<std::string> kLongHelp = {
    "Usage: Rendo [Logfile] [-a<AreasFile>] [-dc|n] [-f<?>] [-h] "
    "[-i<HistoryFile>]",
    "             [-k] [-l<HistoryFile>] [-m<MsgDir>] [-n[<p|d|i|n|0]>]",
    "             [-o<OutputFile>] [-q] [-r[<dnrtzx>]] [-s[<n|a|d|i|0>]]",
    "             [-ufrom_name] [-w] [-xto_name] [-z#] [-t...]",
    "  <LogFile> ................. Vorn log file. default is VORN.LOG. "
    "wildcards ok.",
    "  -a<AreasFile> ............. EchoMail control file; default is "
    "'Areas.Bbs'",
    "                              wildcards ok.",
    "  -d<c|n> ................... Dupe report sort order",
    "  -f? ....................... Filler character for reports; default is "
    "space.",
    "  -h ........................ This help display.",
    "  -i<HistoryFile> ........... Input data from history database. wildcards "
    "ok.",
    "  -k ........................ Delete Vorn log file(s) after processing.",
    "  -l<HistoryFile> ........... Write data to history database.",
    "  -m<MessageDirectory> ...... Create report as a series of messages.",
    "  -n<p|d|i|n|o|0> ........... Network statistics sorting criteria:",
    "                              p ..... by packet size (default).",
    "                              d ..... by duplicate messages.",
    "                              i ..... by inbound echomailmessages.",
    "                              n ..... by net address.",
    "                              0 ..... Don't sort at all.",
    "  -o<OutputFile> ............ Output file, default is 'Rendo.Rpt'.",
    "  -q ........................ For debugging.",
    "  -r<dnrtzx> ................ Type of statistics report (default: all "
    "on):",
    "                              d ..... Duplicate only report.",
    "                              n ..... Network distribution report.",
    "                              r ..... Runtime summary report.",
    "                              t ..... Traffic report",
    "                              z ..... Zero traffic report",
    "                              a ..... All reports",
    "                              x ..... No reports",
    "  -s<n|a|d|i|0> ............. EchoMail area traffic sorting criteria:",
    "                              n ..... by area name (default).",
    "                              a ..... by daily average.",
    "                              d ..... by duplicate messages.",
    "                              i ..... by inbound messages.",
    "                              0 ..... Don't sort at all.",
    "  -t<variable title data> ... Rest of command line is used in report "
    "header.",
    "  -u<your_name_here>          Up to 35 chars to use in msg from field",
    "  -w ........................ Report outbound message count on net "
    "report.",
    "  -x<destination_name_here>   Up to 35 chars to use in msg to field",
    "  -z# ....................... Treat traffic at or below this as zero",
    "",
    "Example: Rendo Vorn.Log -aO:\\Areas.Bbs -l -mC:\\Msg\\Coord -rtn -sn -f. "
    "-tTitle Line",
};

// Splits at each newline and drops the newline itself. Empty lines inside the text are kept, but a
// closing newline adds no empty line at the end: "a\n\nb\n" gives "a", "" and "b", and so does
// "a\n\nb". A caller that cares about the closing newline must check it separately.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // An unterminated last line runs to the end of the text. The next start is then one past the
    // size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Brackets each argument so that a failure inside a loop names its command line and shows where
// one argument ends: {"-f", "h"} becomes "[-f] [h] ".
std::string label_of(const std::vector<std::string>& args) {
  std::string label;
  for (const std::string& a : args) label += "[" + a + "] ";
  return label;
}

// The same usage text ends a run with a rejected letter, but there the status is 1; asking for
// nothing counts as success. Comparing the full console also shows that no log was searched for or
// read.
TEST(MainSequence, NoArgumentsShowTheShortUsage) {
  ScratchDir scratch;
  RunResult r = run_rendo({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + kShortUsage);
}

TEST(MainSequence, LongHelp) {
  // Neighbouring string literals join silently, so a comma lost in the table would merge two help
  // lines into one. The count catches that before any run is compared; change it together with the
  // table.
  ASSERT_EQ(kLongHelp.size(), 43u);
  ScratchDir scratch;
  // Some cases name the log first, and a first argument that matches no file would end the run
  // with status 1 before the help word is reached.
  write_file("VORN.LOG", "");
  struct Ask {
    std::vector<std::string> args;
    std::string before_help;  // printed between the banner and the help
  };
  // The help words are tried in mixed case, and after a log name or a switch. The "-dX" at the end
  // of two cases would print a complaint if it were parsed, so its silence shows that help ends
  // the parsing. With {"-f", "h"} the switch does not take "h" as its character: it complains, and
  // "h" is then read as a request for help.
  const Ask asks[] = {
      {{"HELP"}, ""},
      {{"help"}, ""},
      {{"?"}, ""},
      {{"h"}, ""},
      {{"H"}, ""},
      {{"-h"}, ""},
      {{"-H"}, ""},
      {{"-?"}, ""},
      {{"/?"}, ""},
      {{"/h"}, ""},
      {{"-hx"}, ""},
      {{"VORN.LOG", "help"}, ""},
      {{"vorn.log", "?"}, ""},
      {{"-k", "HeLp", "-dX"}, ""},
      {{"-f", "h"}, "-f switch requires exactly one character [-f.]\n"},
      {{"--help"}, ""},
      {{"VORN.LOG", "-rt", "--help", "-dX"}, ""},
  };
  for (const Ask& ask : asks) {
    const std::vector<std::string>& args = ask.args;
    RunResult r = run_rendo(args);
    EXPECT_EQ(r.status, 0) << label_of(args);
    const std::string before_help = banner() + ask.before_help;
    // Must stop the test on a mismatch: on a console shorter than the prefix, the substr from
    // before_help.size() below would throw.
    ASSERT_EQ(r.console.substr(0, before_help.size()), before_help)
        << label_of(args);
    std::vector<std::string> got =
        lines_of(r.console.substr(before_help.size()));
    // Also guards the loop, which indexes kLongHelp by the number of lines received.
    ASSERT_EQ(got.size(), kLongHelp.size()) << label_of(args);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], kLongHelp[i])
          << "line " << i + 1 << " " << label_of(args);
    }
    // lines_of gives the same result with or without a closing newline, so that newline is checked
    // here.
    EXPECT_EQ(r.console.back(), '\n');
  }
}

// --version is the banner alone; other words after "--" are switches that
// do not exist, and the run goes on (and so fails, having had a typo).
TEST(MainSequence, LongFormsOfHelpAndVersion) {
  ScratchDir scratch;
  RunResult r = run_rendo({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner());
  // The banner stands alone although HELP follows, so nothing after --version is acted on.
  r = run_rendo({"-q", "--version", "HELP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner());
  // One dated line of 22 bytes, newline included: 2 for "B ", 10 for the date, 1 for the space, 8
  // for the time and 1 for the newline. Having a date keeps "No log data found!" out of the
  // expected text.
  write_file("VORN.LOG", "B 01-01-1994 10:00:00\n");
  for (const char* other : {"--HELP", "--help=all", "--versions", "--"}) {
    // -rx selects no reports, so the areas file is not looked for and its messages do not appear.
    // "--HELP" is among the unknown switches because the long form, unlike -H, must match in case.
    r = run_rendo({"VORN.LOG", other, "-rx"});
    EXPECT_EQ(r.status, 1) << other;
    EXPECT_EQ(r.console, banner() + "unknown command line switch: " + other +
                             "\n" + "reading log file " +
                             on_console("VORN.LOG") +
                             " (22 bytes)\n"
                             "  processing 01-01-1994\n")
        << other;
  }
}

TEST(MainSequence, RejectedLettersShowTheShortUsage) {
  ScratchDir scratch;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A trailing unknown switch shows that parsing ends at the rejection.
  const Case cases[] = {
      {{"-dX", "-j"}, "Dupe report sort order must be C|N\n"},
      {{"-D1", "-j"}, "Dupe report sort order must be C|N\n"},
      {{"-nX", "-j"}, "Network traffic sort order must be D|I|N|O|P|0\n"},
      {{"-nq", "-j"}, "Network traffic sort order must be D|I|N|O|P|0\n"},
      {{"-rQ", "-j"}, "Report selection must be D|N|R|T|Z|A|X\n"},
      {{"-rt0", "-j"}, "Report selection must be D|N|R|T|Z|A|X\n"},
      {{"-sX", "-j"}, "EchoMail area sort order must be A|D|I|N|0\n"},
      {{"-sp", "-j"}, "EchoMail area sort order must be A|D|I|N|0\n"},
  };
  // A batch job sees that nothing was done.
  for (const Case& c : cases) {
    RunResult r = run_rendo(c.args);
    EXPECT_EQ(r.status, 1) << label_of(c.args);
    EXPECT_EQ(r.console, banner() + c.message + kShortUsage)
        << label_of(c.args);
  }
  // The first switch passes whole: "a" prints its line and "x" adds nothing. Parsing then reaches
  // the second switch, where "m" is rejected.
  RunResult all = run_rendo({"-rax", "-rm"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.console, banner() + "all reports selected\n" +
                             "Report selection must be D|N|R|T|Z|A|X\n" +
                             kShortUsage);
}

TEST(MainSequence, FirstArgumentMatchingNoFile) {
  ScratchDir scratch;
  // Lies beside the missing directory "sub", so the argument sub\other.log would match only if its
  // directory part were dropped.
  write_file("other.log", "");
  // Hidden by each system's rule: the leading dot on POSIX, the attribute
  // on Windows.
  write_file(".hidden", "");
  if (testing::kOnWindows) {
    ASSERT_TRUE(testing::set_hidden(".hidden"));
  }
  // A directory whose name fits must not be taken for a log. If it could not be made, its case
  // would pass merely because nothing was there, hence the ASSERT.
  ASSERT_TRUE(make_dir("dir.log"));
  for (const std::string arg :
       {"vorn.log", "Missing*.Log", "sub\\other.log", ".hidden", "dir.log"}) {
    // Nothing after the failed search is looked at, not even a help switch.
    RunResult r = run_rendo({arg, "-h"});
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.console,
              banner() + "unable to locate file matching (" + arg + ")\n")
        << arg;
  }
}

TEST(MainSequence, EmptyLogGivesNoLogData) {
  ScratchDir scratch;
  // Its case differs from the argument's, so the expected text can tell the name found on disk
  // from the name given.
  write_file("Vorn.Log", "");
  RunResult r = run_rendo({"VORN.LOG"});
  EXPECT_EQ(r.status, 0);
  // The log by its name on disk, the names given (or the default) as such.
  const std::string no_areas = "no filename matching (" +
                               on_console("AREAS.BBS") +
                               ")\n"
                               "  using only 0 areas identified in " +
                               on_console("VORN.LOG") + "\n";
  EXPECT_EQ(r.console, banner() + "reading log file " + on_console("Vorn.Log") +
                           " (0 bytes)\n" + no_areas + "No log data found!\n");

  // A log name after a switch is not the log name, and a command line
  // with errors ends with status 1.
  r = run_rendo({"-rt", "vorn.log", "-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() +
                           "unknown command line argument: vorn.log\n"
                           "reading log file " +
                           on_console("Vorn.Log") +
                           " (0 bytes)\n"
                           "Log read time:   0.0            \n"
                           "No log data found!\n");
}

TEST(MainSequence, TheProgramReportsStatusAndOutput) {
  ScratchDir scratch;
  RunResult none = run_binary({});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.console, native_line_ends(banner() + kShortUsage));

  // The failure status must also come through from the program itself, not only from run_rendo.
  RunResult missing = run_binary({"missing.log"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.console,
            native_line_ends(banner() +
                             "unable to locate file matching (missing.log)\n"));

  write_file("vorn.log", "");
  RunResult empty = run_binary({"VORN.LOG"});
  EXPECT_EQ(empty.status, 0);
  // Its output is a pipe: no progress, no CR.
  EXPECT_EQ(empty.console,
            native_line_ends(banner() +
                             "reading log file vorn.log (0 bytes)\n"
                             "no filename matching (" +
                             on_console("AREAS.BBS") +
                             ")\n"
                             "  using only 0 areas identified in " +
                             on_console("VORN.LOG") +
                             "\n"
                             "No log data found!\n"));
}

// A pattern reaches the program as typed: the system's start-up code
// expands no wildcards (the Windows C runtime would unless told not to), so
// the program searches for every log itself and no match is taken for an
// unknown argument.
TEST(MainSequence, ThePatternReachesTheProgramAsTyped) {
  ScratchDir scratch;
  // Two matches are needed: had the pattern been expanded beforehand, the second name would arrive
  // as an unknown argument and the status would be 1. "No log data found!" still appears once, as
  // it is decided after all logs are read.
  write_file("vorn1.log", "");
  write_file("vorn2.log", "");
  RunResult r = run_binary({"VORN*.LOG", "-rx", "-tVORN*.LOG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            native_line_ends(banner() + "reading log file vorn1.log (0 bytes)\n"
                                        "reading log file vorn2.log (0 bytes)\n"
                                        "No log data found!\n"));
}

}  // namespace
}  // namespace rendo
