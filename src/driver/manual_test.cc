// The manual page against the program: the switches it documents are the
// switches the program accepts, and the messages it quotes are printed as
// quoted.
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::run_rendo;
using testing::ScratchDir;

const std::string kPagePath = std::string(RENDO_SOURCE_DIR) + "/doc/rendo.1";

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The source lines of one section, from its .SH line to the next.
std::vector<std::string> section(const std::string& name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : split_lines(testing::read_file(kPagePath))) {
    if (line.rfind(".SH", 0) == 0) inside = line == ".SH " + name;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The switch letters a macro line names, lower-cased: every argument that
// begins with "\-" (".BI \-a areasfile", ".BR \-h , \-H , \-?").
std::set<char> switches_named(const std::string& line) {
  static const std::regex kSwitch(R"((^|[\s"])\\-([A-Za-z?]))");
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
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP" && lines[i] != ".TQ") continue;
    for (char c : switches_named(lines[i + 1])) letters.insert(c);
  }
  return letters;
}

// Every letter (either case stands for the same switch) and '?' that the
// program does not answer with "unknown command line switch".
std::set<char> accepted_switches() {
  ScratchDir dir;
  std::set<char> letters;
  std::string candidates = "abcdefghijklmnopqrstuvwxyz?";
  for (char c : candidates) {
    std::string arg = std::string("-") + c;
    if (run_rendo({arg}).console.find("unknown command line switch") ==
        std::string::npos) {
      letters.insert(c);
    }
  }
  return letters;
}

std::string letters_of(const std::set<char>& letters) {
  return std::string(letters.begin(), letters.end());
}

TEST(ManualTest, OptionsHaveAnEntryForEverySwitchTheProgramAccepts) {
  std::set<char> accepted = accepted_switches();
  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(letters_of(documented_switches()), letters_of(accepted));
}

TEST(ManualTest, SynopsisNamesEverySwitch) {
  std::set<char> named;
  for (const std::string& line : section("SYNOPSIS")) {
    for (char c : switches_named(line)) named.insert(c);
  }
  std::set<char> expected = accepted_switches();
  expected.erase('?');  // the same as -h, which the synopsis shows
  EXPECT_EQ(letters_of(named), letters_of(expected));
}

// The page as a reader sees it, formatted on one endless line per paragraph
// and with every run of white space made one blank; empty when groff is
// missing.
std::string rendered_page() {
  std::string command =
      "groff -man -Tascii -P-cbou -rLL=5000n '" + kPagePath + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
    text.append(block, n);
  }
  if (pclose(pipe) != 0) return "";
  std::string flat;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\n';
    if (!blank) {
      flat += c;
    } else if (!flat.empty() && flat.back() != ' ') {
      flat += ' ';
    }
  }
  return flat;
}

std::string trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

struct MessageCase {
  std::vector<std::string> args;
  // The message as the page quotes it, with `placeholder` standing for the
  // part that varies; the program prints it with `value` there.
  std::string quoted;
  std::string placeholder;
  std::string value;
};

TEST(ManualTest, QuotesConsoleMessagesAsPrinted) {
  const std::string page = rendered_page();
  if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";

  const MessageCase cases[] = {
      {{"NOTHING*.LOG"},
       "unable to locate file matching (pattern)",
       "pattern",
       "NOTHING*.LOG"},
      {{"-y"}, "unknown command line switch: arg", "arg", "-y"},
      {{"-rx", "extra"},
       "unknown command line argument: word",
       "word",
       "extra"},
      {{"-rx", "-m"}, "switch arg requires a value", "arg", "-m"},
      {{"-rx", "-f"}, "-f switch requires exactly one character [-f.]", "", ""},
      {{"-rx", "-sT"}, "T has been replaced by I. accepted as I.", "", ""},
      {{"-ra", "-rx"}, "all reports selected", "", ""},
      {{"-dX"}, "Dupe report sort order must be C|N", "", ""},
      {{"-nX"}, "Network traffic sort order must be D|I|N|O|P|0", "", ""},
      {{"-rQ"}, "Report selection must be D|N|R|T|Z|A|X", "", ""},
      {{"-sX"}, "EchoMail area sort order must be A|D|I|N|0", "", ""},
      {{"-rx"}, "No log data found!", "", ""},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_NE(page.find(c.quoted), std::string::npos) << "not in the page";

    std::string printed = c.quoted;
    if (!c.placeholder.empty()) {
      printed.replace(printed.find(c.placeholder), c.placeholder.size(),
                      c.value);
    }
    ScratchDir dir;
    testing::write_file("VORN.LOG", "");
    std::string console = run_rendo(c.args).console;
    bool found = false;
    for (const std::string& line : split_lines(console)) {
      if (trimmed(line) == printed) found = true;
    }
    EXPECT_TRUE(found) << "the program printed:\n" << console;
  }
}

}  // namespace
}  // namespace rendo
