// The manual page against the program: the switches it documents are the
// switches the program accepts, and the messages it quotes are printed as
// quoted.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/console.h"
#include "testing/docs.h"
#include "testing/log_reading.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::accepted_switches;
using testing::run_rendo;
using testing::ScratchDir;
using testing::split_lines;
using testing::trimmed;

// The switch tests read this source, where macro lines and "\-" mark the switches; the message
// test reads the formatted page instead.
const std::string kPagePath = testing::source_path("doc/rendo.1");

// The source lines of one section, from its .SH line to the next.
std::vector<std::string> section(const std::string& name) {
  // The result starts with the .SH line itself, which names no switch and so does not disturb the
  // callers. A section that isn't found gives an empty vector.
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : split_lines(testing::read_file(kPagePath))) {
    // Decided anew at each .SH line, so the next heading ends the section. The whole line must
    // match: a quoted name or a trailing blank in the page would make the section look absent.
    if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + name;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The switch letters a macro line names, lower-cased: every argument that
// begins with "\-" or the switch character "\*(Sw" (".BI \*(Swa areasfile",
// ".BR \*(Swh , \*(SwH , \*(Sw?").
std::set<char> switches_named(const std::string& line) {
  static const std::regex kSwitch(R"((^|[\s"])(?:\\-|\\\*\(Sw)([A-Za-z?]))");
  std::set<char> letters;
  for (std::sregex_iterator it(line.begin(), line.end(), kSwitch), end;
       it != end; ++it) {
    char c = (*it)[2].str()[0];
    letters.insert(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return letters;
}

// The head of every .TP / .TQ entry of OPTIONS.
std::set<char> documented_switches() {
  std::set<char> letters;
  std::vector<std::string> lines = section("OPTIONS");
  // The head is the line after the macro, so the loop stops one line early. Written as i + 1 <
  // size(), the test also holds for an empty section, where size() - 1 would wrap around to a huge
  // value.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP" && lines[i] != ".TQ") continue;
    for (char c : switches_named(lines[i + 1])) letters.insert(c);
  }
  return letters;
}

// A set iterates in sorted order, so equal sets give equal strings, and a failed comparison prints
// two short words that show at once which letter differs.
std::string letters_of(const std::set<char>& letters) {
  return std::string(letters.begin(), letters.end());
}

TEST(ManualTest, OptionsHaveAnEntryForEverySwitchTheProgramAccepts) {
  std::set<char> accepted = accepted_switches();
  // Without this, an empty list of accepted switches and an OPTIONS section that was not found
  // would compare as equal, and the test would pass having checked nothing.
  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(letters_of(documented_switches()), letters_of(accepted));
}

TEST(ManualTest, SynopsisNamesEverySwitch) {
  std::set<char> named;
  // The synopsis has no entry structure to follow, so switches are collected from all its lines,
  // not just from those after .TP or .TQ.
  for (const std::string& line : section("SYNOPSIS")) {
    for (char c : switches_named(line)) named.insert(c);
  }
  std::set<char> expected = accepted_switches();
  expected.erase('?');  // the same as -h, which the synopsis shows
  EXPECT_EQ(letters_of(named), letters_of(expected));
}

// The Windows zip's form of the page writes every switch with '/', in
// OPTIONS and wherever the text names one; a '-' switch is left only where
// the program's own messages have it, and in --help and --version.
TEST(ManualTest, WindowsFormWritesSwitchesWithASlash) {
  const std::string page =
      testing::rendered_manual_page("doc/rendo.1", testing::PageForm::kWindows);
  if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";
  for (char c : accepted_switches()) {
    EXPECT_NE(page.find(std::string(" /") + c), std::string::npos)
        << "/" << c << " is not on the page";
  }
  // What may stand as a '-' switch: parts of messages and the long forms.
  std::string rest = page;
  for (const std::string quoted :
       {"-f switch requires exactly one character [-f.]",
        "was read with -i: not writing to it", "--help", "--version",
        "-1073741510", "/k and -k are the same switch"}) {
    std::string kept;
    size_t from = 0;
    for (size_t at; (at = rest.find(quoted, from)) != std::string::npos;) {
      kept += rest.substr(from, at - from) + " ";
      from = at + quoted.size();
    }
    rest = kept + rest.substr(from);
  }
  static const std::regex kDashSwitch(R"((^|[ (\[|"])-[A-Za-z?])");
  std::smatch found;
  EXPECT_FALSE(std::regex_search(rest, found, kDashSwitch))
      << "a switch written with '-': ..."
      << rest.substr(std::max<long>(0, found.position(0) - 40), 80) << "...";
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A history whose block counted all of `log`, as VORN.LOG.
std::string counted(const std::string& log) {
  return "\n0,2,1994-01-02,Rendo v1.0\n" +
         testing::log_record_for(log, log.size(), "1994-01-01", "vorn.log") +
         "\n9\n";
}

// One message checked from both sides: `quoted` must stand in the formatted page, and `printed`
// must be a console line of a run with `args`. Both are needed where the page uses a placeholder
// such as "path" for a value that depends on the run.
struct MessageCase {
  Files files;  // written into the scratch directory first
  std::vector<std::string> args;
  // The message as the page quotes it, with the page's placeholder words.
  std::string quoted;
  // The console line the program prints (leading and trailing blanks
  // aside); empty when it is `quoted` itself.
  std::string printed;
};

// One day of echomail in one area, a duplicate among it.
const char kOneDay[] =
    "B 01-01-1994 10:00:00\n"
    "+ E FIDO.GENERAL ..... 5 (Sent=10) (Dupes=1)\n";

// `count` lines that name `count` different keys of one table.
std::string numbered_lines(int count, const char* line_format) {
  // Numbers run from 0, so a count one above a table's size makes the last line the one that
  // doesn't fit: 4097 lines end with A4096, which the message reports as #4096. `line_format`
  // takes one int and brings its own newline.
  std::string lines;
  for (int i = 0; i < count; ++i) lines += format(line_format, i);
  return lines;
}

TEST(ManualTest, QuotesConsoleMessagesAsPrinted) {
  const std::string page = testing::rendered_manual_page();
  if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";

  const Files empty_log = {{"VORN.LOG", ""}};
  const Files one_day = {{"VORN.LOG", kOneDay}};
  std::string days;
  for (int i = 0; i < 41; ++i) {
    days += format("B %02d-%02d-1994 10:00:00\n", i / 28 + 1, i % 28 + 1);
  }
  const MessageCase cases[] = {
      // The command line.
      {empty_log,
       {"NOTHING*.LOG"},
       "unable to locate file matching (pattern)",
       "unable to locate file matching (NOTHING*.LOG)"},
      {empty_log,
       {"-y"},
       "unknown command line switch: arg",
       "unknown command line switch: -y"},
      {empty_log,
       {"-rx", "extra"},
       "unknown command line argument: word",
       "unknown command line argument: extra"},
      {empty_log,
       {"-rx", "-m"},
       "switch arg requires a value",
       "switch -m requires a value"},
      {empty_log,
       {"-rx", "-f"},
       "-f switch requires exactly one character [-f.]",
       ""},
      {empty_log,
       {"-rx", "-sT"},
       "T has been replaced by I. accepted as I.",
       ""},
      {empty_log, {"-ra", "-rx"}, "all reports selected", ""},
      {empty_log, {"-dX"}, "Dupe report sort order must be C|N", ""},
      {empty_log,
       {"-nX"},
       "Network traffic sort order must be D|I|N|O|P|0",
       ""},
      {empty_log, {"-rQ"}, "Report selection must be D|N|R|T|Z|A|X", ""},
      {empty_log, {"-sX"}, "EchoMail area sort order must be A|D|I|N|0", ""},
      // The logs. A name holding a backslash is found by the directory
      // search but cannot be opened, also by root.
      {{},
       {"-rx"},
       "cannot locate log filename matching (pattern)",
       "cannot locate log filename matching (VORN.LOG)"},
      {{{"B\\C.LOG", ""}},
       {"*.LOG", "-rx"},
       "cannot open log file (path) for input",
       "cannot open log file (B\\C.LOG) for input"},
      {empty_log,
       {"-rx"},
       "reading log file path (n bytes)",
       "reading log file VORN.LOG (0 bytes)"},
      {one_day, {"-rx"}, "processing date", "processing 01-01-1994"},
      // Logs a history counted before, in whole or in part, and one that
      // goes on after its end-of-file mark.
      {{{"VORN.LOG", kOneDay}, {"RENDO.DAT", counted(kOneDay)}},
       {"VORN.LOG", "-i", "-rx"},
       "log file path was counted before: passed over",
       "log file VORN.LOG was counted before: passed over"},
      {{{"VORN.LOG", std::string(kOneDay) + "B 01-02-1994 10:00:00\n"},
        {"RENDO.DAT", counted(kOneDay)}},
       {"VORN.LOG", "-i", "-rx"},
       "reading log file path (n bytes) from byte m on",
       "reading log file VORN.LOG (" + std::to_string(sizeof kOneDay - 1 + 22) +
           " bytes) from byte " + std::to_string(sizeof kOneDay - 1) + " on"},
      {{{"VORN.LOG", std::string(kOneDay) + "\x1a" + "B 01-02-1994\n"}},
       {"-rx"},
       "log file path goes on after its end-of-file mark: the rest was not "
       "read",
       "log file VORN.LOG goes on after its end-of-file mark: the rest was "
       "not read"},
      {{{"VORN.LOG", std::string(kOneDay) + "\x1a" + "B 01-02-1994\n"}},
       {"-rx", "-k"},
       "not deleting log files: a log was not read to its end",
       ""},
      {{{"VORN.LOG", "E 01-01-1994 16:00:00 (21000 sec\n"}},
       {"-rx"},
       "unusual execute time of n seconds ignored",
       "unusual execute time of 21000 seconds ignored"},
      {{{"VORN.LOG",
         std::string("B 01-01-1994\n") + numbered_lines(4097, "+ E A%d 1\n")}},
       {"-rx"},
       "unable to allocate space for area tag (#n)",
       "unable to allocate space for area A4096 (#4096)"},
      {{{"VORN.LOG", std::string("B 01-01-1994\n") +
                         numbered_lines(4097, "@ P.PKT S=1b O=1:%d/1\n")}},
       {"-rx"},
       "unable to allocate space for address address (#n)",
       "unable to allocate space for address 1:4096/1 (#4096)"},
      {{{"VORN.LOG", numbered_lines(371, "B D%d\n")}},
       {"-rx"},
       "unable to allocate space for date date (#n)",
       "unable to allocate space for date D370 (#370)"},
      // The areas file.
      {one_day,
       {"-rr"},
       "no filename matching (pattern)",
       "no filename matching (AREAS.BBS)"},
      {one_day,
       {"-rr"},
       "using only n areas identified in logfile",
       "using only 1 areas identified in VORN.LOG"},
      {{{"VORN.LOG", kOneDay}, {"B\\C.BBS", ""}},
       {"-aB*.BBS", "-rr"},
       "cannot open area definition file path.",
       "cannot open area definition file B\\C.BBS."},
      {{{"VORN.LOG", kOneDay}, {"AREAS.BBS", "header\nC:\\MSG\\NEW NEW\n"}},
       {"-rr"},
       "collecting additional areas from path ... n areas",
       "collecting additional areas from AREAS.BBS ... 2 areas"},
      {{{"VORN.LOG", "B 01-01-1994 10:00:00\n"}, {"AREAS.BBS", "header\n"}},
       {"-rr"},
       "further processing unwise without areas to process!",
       ""},
      // The history database.
      {{},
       {"-iNOHIST*.DAT"},
       "cannot locate history filename matching (pattern)",
       "cannot locate history filename matching (NOHIST*.DAT)"},
      {{{"B\\C.DAT", ""}},
       {"-iB*.DAT"},
       "can't open history file (path) for read.",
       "can't open history file (B\\C.DAT) for read."},
      {{{"RENDO.DAT", ""}},
       {"-i", "-rx"},
       "collecting data from history file (path)",
       "collecting data from history file (RENDO.DAT)"},
      {{{"RENDO.DAT", "\n0,2,1994-01-02,Rendo v1.0\n1,1994-01-01\n"}},
       {"-i", "-rx"},
       "history file (path): passing over a block cut short",
       "history file (RENDO.DAT): passing over a block cut short"},
      {{{"VORN.LOG", kOneDay}, {"NEW.DAT", "\n0,2,1994-01-02,Rendo v1.0\n"}},
       {"-lNew.Dat", "-rx"},
       "history file (name) ends in a block cut short: removing it",
       "history file (New.Dat) ends in a block cut short: removing it"},
      {one_day,
       {"-lNew.Dat", "-rx"},
       "writing to history file (name)",
       "writing to history file (New.Dat)"},
      {one_day,
       {"-lNoDir/New.Dat", "-rx"},
       "Can't open history file (name) for write",
       "Can't open history file (NoDir/New.Dat) for write"},
      {one_day,
       {"-l/dev/full", "-rx"},
       "error writing name",
       "error writing /dev/full"},
      {{{"RENDO.DAT", ""}},
       {"-i", "-l", "-rx"},
       "history file (name) was read with -i: not writing to it",
       "history file (RENDO.DAT) was read with -i: not writing to it"},
      {one_day,
       {"-lNew.Dat", "-rt", "-oNoDir/Week.Rpt"},
       "removing this run's block from history file (name)",
       "removing this run's block from history file (New.Dat)"},
      // The reports and the message series.
      {one_day,
       {"-rt"},
       "generating report to file name",
       "generating report to file RENDO.RPT"},
      {one_day,
       {"-rt", "-oNoDir/Week.Rpt"},
       "cannot open report file (name) for output",
       "cannot open report file (NoDir/Week.Rpt) for output"},
      {one_day,
       {"-rt", "-o/dev/full"},
       "error writing name",
       "error writing /dev/full"},
      {one_day,
       {"-rt", "-mNoDir"},
       "Could not create message in dir",
       "Could not create message in NoDir/"},
      {{{"VORN.LOG", kOneDay}, {"MSG/1.MSG", ""}},
       {"-rt", "-mmsg"},
       "writing message part n to file [title]",
       "writing message part 1 to msg/2.msg [EchoMail Traffic]"},
      {{{"VORN.LOG", kOneDay}, {"MSG/1.MSG", ""}},
       {"-rt", "-mmsg", "-j"},
       "removing this run's messages from dir",
       "removing this run's messages from msg/"},
      {one_day,
       {"-rr", "-q", "-q"},
       "area in:n dist:n",
       "FIDO.GENERAL in:5 dist:0"},
      {{{"VORN.LOG", days}},
       {"-rt"},
       "only the first 40 dates used for min/max inbound reporting",
       ""},
      {one_day,
       {"-rz"},
       "(Zero Traffic Summary) results are questionable without areas.bbs",
       ""},
      // The end of the run.
      {empty_log, {"-rx"}, "No log data found!", ""},
      {empty_log,
       {"-rx", "-k"},
       "deleting log file path",
       "deleting log file VORN.LOG"},
      {empty_log,
       {"-rx", "-k", "-j"},
       "not deleting log files: the command line had errors",
       ""},
  };
  // Logs that cannot be deleted: printed as the tests of whole runs show.
  for (const char* quoted :
       {"log file path cannot be deleted: not deleting log files",
        "cannot delete log file path"}) {
    EXPECT_NE(page.find(quoted), std::string::npos) << quoted;
  }
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_NE(page.find(c.quoted), std::string::npos) << "not in the page";

    const std::string& printed = c.printed.empty() ? c.quoted : c.printed;
    ScratchDir dir;
    for (const auto& [name, content] : c.files) {
      size_t slash = name.rfind('/');
      if (slash != std::string::npos) {
        std::filesystem::create_directories(name.substr(0, slash));
      }
      testing::write_file(name, content);
    }
    std::string console = run_rendo(c.args).console;
    bool found = false;
    for (const std::string& line : split_lines(console)) {
      if (trimmed(line) == printed) found = true;
    }
    EXPECT_TRUE(found) << "the program did not print \"" << printed
                       << "\" but:\n"
                       << console;
  }
}

}  // namespace
}  // namespace rendo
