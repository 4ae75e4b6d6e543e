// The README against the program: its excerpts of the example run are what
// the run prints and writes, its switch table names every switch, the
// console messages it lists are those the manual page quotes (whose test
// holds them against the program), and its Install section makes what the
// shipped nightly job needs.
#include <filesystem>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/docs.h"
#include "testing/log_reading.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::ScopedEnv;
using testing::source_path;
using testing::split_lines;

using testing::readme_section;
using testing::switches_in_table;
using testing::trimmed;

std::string readme() { return testing::read_file(source_path("README.md")); }

std::string without_trailing_blanks(const std::string& line) {
  size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? "" : line.substr(0, end + 1);
}

// What a terminal shows of console output: a CR returns to the start of
// the line, and the text after it overwrites what stood there.
std::vector<std::string> terminal_lines(const std::string& console) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= console.size()) {
    size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string shown;
    size_t piece = start;
    while (piece <= end) {
      size_t cr = console.find('\r', piece);
      if (cr == std::string::npos || cr > end) cr = end;
      std::string text = console.substr(piece, cr - piece);
      shown.replace(0, std::min(text.size(), shown.size()), text);
      piece = cr + 1;
    }
    lines.push_back(without_trailing_blanks(shown));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> file_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(text)) {
    lines.push_back(without_trailing_blanks(line));
  }
  return lines;
}

// A fenced block of the README marked "<!-- checked: <source> -->": its
// chunks, separated by "[...]" lines, stand in `source` in this order, each
// as consecutive lines (trailing blanks aside).
struct Excerpt {
  std::string source;
  std::vector<std::vector<std::string>> chunks;
};

std::vector<Excerpt> checked_excerpts() {
  static const std::regex kMarker(R"(^<!-- checked: (.+) -->$)");
  std::vector<Excerpt> excerpts;
  std::vector<std::string> lines = split_lines(readme());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_match(lines[i], match, kMarker)) continue;
    Excerpt excerpt{match[1].str(), {{}}};
    size_t j = i + 1;
    if (j >= lines.size() || lines[j].rfind("```", 0) != 0) {
      ADD_FAILURE() << "no fenced block after line " << i + 1;
      continue;
    }
    for (++j; j < lines.size() && lines[j] != "```"; ++j) {
      if (lines[j] == "[...]") {
        excerpt.chunks.emplace_back();
      } else {
        excerpt.chunks.back().push_back(without_trailing_blanks(lines[j]));
      }
    }
    excerpts.push_back(excerpt);
    i = j;
  }
  return excerpts;
}

// Where `chunk` stands in `text` at or after line `from`, or nothing.
std::optional<size_t> find_chunk(const std::vector<std::string>& text,
                                 const std::vector<std::string>& chunk,
                                 size_t from) {
  for (size_t at = from; at + chunk.size() <= text.size(); ++at) {
    bool same = true;
    for (size_t k = 0; k < chunk.size() && same; ++k) {
      same = text[at + k] == chunk[k];
    }
    if (same) return at;
  }
  return std::nullopt;
}

// The arguments of the first command in `section` whose line begins with
// `prefix`, after the program's name (the quotes are the shell's).
std::vector<std::string> command_arguments(const std::string& section,
                                           const std::string& prefix) {
  for (const std::string& line : readme_section(section)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::vector<std::string> args;
    std::string word;
    const size_t command = line.find("rendo ") + 6;
    for (char c : line.substr(command)) {
      if (c == ' ') {
        if (!word.empty()) args.push_back(word);
        word.clear();
      } else if (c != '\'') {
        word += c;
      }
    }
    if (!word.empty()) args.push_back(word);
    return args;
  }
  return {};
}

// The arguments of the example run as the README shows it for this
// system: after "build/default/rendo", or on Windows after "rendo" in the
// Command Prompt.
std::vector<std::string> example_arguments() {
  return testing::kOnWindows
             ? command_arguments("### The example on Windows",
                                 "    rendo examples")
             : command_arguments("## The example", "    build/default/rendo '");
}

// A scratch copy of examples/, so that the example run sees the names the
// README shows; on Windows with CR LF line ends, as the zip has them.
void copy_examples() {
  std::filesystem::copy(source_path("examples"), "examples",
                        std::filesystem::copy_options::recursive);
  if (!testing::kOnWindows) return;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator("examples")) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    std::string crlf;
    for (char c : testing::read_file(path)) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    testing::write_file(path, crlf);
  }
}

// The example console of the other system is not this one's to check,
// nor the CrashMail example's here.
bool other_systems(const std::string& source) {
  return source == (testing::kOnWindows ? "example console"
                                        : "example console (Windows)") ||
         source.starts_with("crashmail example");
}

// Each chunk of the excerpt stands in `text`, in the excerpt's order.
void expect_excerpt(const Excerpt& excerpt,
                    const std::vector<std::string>& text) {
  SCOPED_TRACE(excerpt.source + " excerpt starting \"" +
               excerpt.chunks.front().front() + "\"");
  size_t from = 0;
  for (const std::vector<std::string>& chunk : excerpt.chunks) {
    std::optional<size_t> at = find_chunk(text, chunk, from);
    if (!at) {
      ADD_FAILURE() << "not found (in this order): \"" << chunk.front() << "\"";
      return;
    }
    from = *at + chunk.size();
  }
}

TEST(ReadmeTest, ExcerptsAreWhatTheExampleRunPrintsAndWrites) {
  testing::ScratchDir dir;
  copy_examples();
  std::filesystem::create_directories("build/default/example");
  std::vector<std::string> args = example_arguments();
  ASSERT_FALSE(args.empty()) << "no example command in the README";
  testing::RunResult run = testing::run_rendo(args);
  ASSERT_EQ(run.status, 0) << run.console;

  std::vector<Excerpt> excerpts = checked_excerpts();
  ASSERT_FALSE(excerpts.empty()) << "no checked excerpt in the README";
  for (const Excerpt& excerpt : excerpts) {
    if (other_systems(excerpt.source)) continue;
    std::vector<std::string> text;
    if (excerpt.source.starts_with("example console")) {
      text = terminal_lines(run.console);
    } else if (excerpt.source == "example report") {
      text = file_lines(testing::read_text_output(
          testing::kOnWindows ? "RENDO.RPT"
                              : "build/default/example/RENDO.RPT"));
    } else {
      text = file_lines(testing::read_file(source_path(excerpt.source)));
    }
    expect_excerpt(excerpt, text);
  }
}

// The CrashMail example as its section of the README runs it: binkd's log
// touched to the time of its last line, then the command shown.
TEST(ReadmeTest, CrashMailExampleExcerptsAreWhatItsRunPrintsAndWrites) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "the README shows the CrashMail example's command for "
                    "POSIX shells";
  }
  testing::ScratchDir dir;
  copy_examples();
  std::filesystem::create_directories("build/default/example");
  bool touched = false;
  for (const std::string& line : readme_section("### The CrashMail example")) {
    touched = touched || line ==
                             "    touch -d '2026-03-14 23:58:00 UTC' "
                             "examples/crashmail/binkd.log";
  }
  EXPECT_TRUE(touched) << "the README does not set binkd's log's time";
  testing::set_file_time("examples/crashmail/binkd.log", 1773532680);
  const std::vector<std::string> args = command_arguments(
      "### The CrashMail example", "    build/default/rendo examples/");
  ASSERT_FALSE(args.empty()) << "no CrashMail example command in the README";
  testing::RunResult run = testing::run_rendo(args);
  ASSERT_EQ(run.status, 0) << run.console;
  int checked = 0;
  for (const Excerpt& excerpt : checked_excerpts()) {
    if (excerpt.source == "crashmail example console") {
      expect_excerpt(excerpt, terminal_lines(run.console));
    } else if (excerpt.source == "crashmail example report") {
      expect_excerpt(excerpt, file_lines(testing::read_text_output(
                                  "build/default/example/CRASHMAIL.RPT")));
    } else {
      continue;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no checked excerpt of the CrashMail example";
}

TEST(ReadmeTest, ExampleHistoryIsTheEarlierWeekWrittenWithL) {
  testing::ScratchDir dir;
  copy_examples();
  const std::string shipped =
      testing::read_file(source_path("examples/RENDO.DAT"));
  std::filesystem::remove("examples/RENDO.DAT");
  // The morning after the earlier week, as the README says.
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "756960000");
  ScopedEnv tz("TZ", "UTC");
  testing::RunResult run = testing::run_rendo(
      {"examples/earlier/VORN.LOG", "-lexamples/RENDO.DAT", "-rx"});
  ASSERT_EQ(run.status, 0) << run.console;
  // The block names the log as the console shows it (in lower case on
  // Windows), and counts its bytes (with CR LF line ends on Windows).
  const std::string log = "examples/earlier/VORN.LOG";
  const std::string bytes = testing::read_file(log);
  std::string expected = shipped;
  const size_t record = expected.rfind("\n4,") + 1;
  expected.replace(record, expected.find('\n', record) - record,
                   testing::log_record_for(bytes, bytes.size(), "1993-12-26",
                                           testing::on_console(log)));
  EXPECT_EQ(testing::read_text_output("examples/RENDO.DAT"), expected);
}

TEST(ReadmeTest, SwitchTableNamesEverySwitchTheProgramAccepts) {
  std::set<char> accepted = testing::accepted_switches();
  std::set<char> listed = switches_in_table(readme_section("### Switches"));
  EXPECT_EQ(std::string(listed.begin(), listed.end()),
            std::string(accepted.begin(), accepted.end()));
}

// Both forms of the page quote them: the one man shows and the Windows
// zip's.
TEST(ReadmeTest, ConsoleMessagesAreQuotedByTheManualPage) {
  static const std::regex kCode("`([^`]+)`");
  static const std::regex kPlaceholder("<([a-z]+)>");
  for (testing::PageForm form :
       {testing::PageForm::kMan, testing::PageForm::kWindows}) {
    SCOPED_TRACE(form == testing::PageForm::kMan ? "man" : "Windows");
    const std::string page = testing::rendered_manual_page("doc/rendo.1", form);
    if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";
    int messages = 0;
    for (const std::string& line : readme_section("### Console messages")) {
      if (line.rfind("| `", 0) != 0) continue;
      std::string cell = line.substr(0, line.find(" | ", 1));
      for (std::sregex_iterator it(cell.begin(), cell.end(), kCode), end;
           it != end; ++it) {
        // The page names each placeholder as the README does, in italics.
        std::string message =
            std::regex_replace((*it)[1].str(), kPlaceholder, "$1");
        message = std::regex_replace(message, std::regex(R"(\\\|)"), "|");
        EXPECT_NE(page.find(message), std::string::npos)
            << "\"" << message << "\" is not in the manual page";
        ++messages;
      }
    }
    EXPECT_GT(messages, 0) << "no message table in the README";
  }
}

// The Install section's commands make, owned by the mail user, every
// directory the shipped nightly job writes into: the script's history and
// STATS directories and every directory the CrashMail settings name (a
// missing one makes CrashMail's SCAN export nothing with status 0), and
// every directory between them and /var/spool or /var/lib, since
// `install -d` gives its owner only to the directories it is given.
TEST(ReadmeTest, InstallMakesEveryDirectoryTheNightlyJobWritesInto) {
  // The section's commands, their continued lines joined.
  std::vector<std::string> commands;
  bool continued = false;
  for (const std::string& line :
       readme_section("### Setting up the nightly job")) {
    if (line.rfind("    ", 0) != 0) {
      continued = false;
      continue;
    }
    std::string text = trimmed(line);
    const bool goes_on = !text.empty() && text.back() == '\\';
    if (goes_on) text.pop_back();
    if (continued) {
      commands.back() += " " + text;
    } else {
      commands.push_back(text);
    }
    continued = goes_on;
  }
  std::set<std::string> made;
  for (const std::string& command : commands) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.size() < 3 || words[1] != "install" || words[2] != "-d") continue;
    EXPECT_NE(command.find(" -o fido -g fido "), std::string::npos) << command;
    for (const std::string& word : words) {
      if (word.rfind('/', 0) == 0) made.insert(word);
    }
  }
  ASSERT_FALSE(made.empty()) << "no install -d in the Install section";

  std::set<std::string> needed;
  const std::string fido = "/var/spool/fido";
  static const std::regex kDefault(R"(^(FIDO|HISTORY|STATS)=\$\{\1:-(.*)\}\s)");
  for (const std::string& line : split_lines(
           testing::read_file(source_path("examples/nightly/rendo-nightly")))) {
    std::smatch m;
    if (!std::regex_search(line, m, kDefault)) continue;
    std::string dir = m[2].str();
    if (dir.rfind("$FIDO", 0) == 0) dir.replace(0, 5, fido);
    needed.insert(dir);
  }
  EXPECT_EQ(needed.size(), 3u) << "the script's FIDO, HISTORY and STATS";
  static const std::regex kDirectory(
      R"re(^(INBOUND|OUTBOUND|TEMPDIR|CREATEPKTDIR|PACKETDIR|AREA) .*"([^"]+)"\s*$)re");
  for (const std::string& line : split_lines(testing::read_file(
           source_path("examples/nightly/crashmail.prefs")))) {
    std::smatch m;
    if (std::regex_search(line, m, kDirectory)) needed.insert(m[2].str());
  }
  for (const std::string& dir : needed) {
    for (std::string d = dir; d != "/var/spool" && d != "/var/lib";
         d = d.substr(0, d.rfind('/'))) {
      ASSERT_FALSE(d.empty()) << dir << " is outside /var/spool and /var/lib";
      EXPECT_EQ(made.count(d), 1u) << d << " is not made for fido";
    }
  }
}

// The Fuzzing section names every target of fuzz/ (a <name>_fuzzer.cc
// each), which fuzz/run.sh runs: its count in words, and the table of one
// run's figures a row each.
TEST(ReadmeTest, FuzzingSectionNamesEveryTarget) {
  std::set<std::string> targets;
  for (const auto& entry :
       std::filesystem::directory_iterator(source_path("fuzz"))) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = "_fuzzer.cc";
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      targets.insert(name.substr(0, name.size() - suffix.size()));
    }
  }
  ASSERT_FALSE(targets.empty());

  std::set<std::string> run_sh;
  static const std::regex kAllTargets(R"(^all_targets=\((.*)\)$)");
  for (const std::string& line :
       split_lines(testing::read_file(source_path("fuzz/run.sh")))) {
    std::smatch m;
    if (!std::regex_match(line, m, kAllTargets)) continue;
    std::istringstream words(m[1].str());
    for (std::string word; words >> word;) run_sh.insert(word);
  }
  EXPECT_EQ(run_sh, targets) << "fuzz/run.sh's all_targets";

  static const char* const kNumbers[] = {
      "zero",  "one",   "two",  "three", "four",   "five",   "six",
      "seven", "eight", "nine", "ten",   "eleven", "twelve", "thirteen"};
  ASSERT_LT(targets.size(), std::size(kNumbers));
  const std::string count = kNumbers[targets.size()];
  std::string text;
  std::set<std::string> table;
  for (const std::string& line : readme_section("## Fuzzing")) {
    text += line + " ";
    static const std::regex kRow(R"(^\| ([a-z_]+) \| [0-9,]+ \| [0-9]+ \|$)");
    std::smatch m;
    if (std::regex_match(line, m, kRow)) table.insert(m[1].str());
  }
  std::string capital = count;
  capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
  EXPECT_NE(text.find(capital + " libFuzzer targets live in `fuzz/`"),
            std::string::npos);
  EXPECT_NE(text.find("(all " + count + " at once"), std::string::npos);
  EXPECT_EQ(table, targets) << "the table of executions and coverage";
}

}  // namespace
}  // namespace rendo
