// rendo-chart's manual page and its README section against the program:
// the switches they document are those it accepts, and the messages the
// README lists are quoted by the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_program.h"
#include "platform/console.h"
#include "testing/docs.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::readme_section;
using testing::source_path;
using testing::split_lines;

// Every switch letter (lower case) and '?' that rendo-chart does not answer
// with "unknown command line switch".
std::string accepted_letters() {
  testing::ScratchDir dir;
  std::set<char> letters;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz?")) {
    Console console;
    run_chart_program({"rendo-chart", std::string("-") + c}, console);
    if (console.captured().find("unknown command line switch") ==
        std::string::npos) {
      letters.insert(c);
    }
  }
  return std::string(letters.begin(), letters.end());
}

// The switch letters that head the entries of the page's OPTIONS.
std::string documented_letters() {
  static const std::regex kSwitch(R"((^|[\s"])\\-([A-Za-z?]))");
  std::set<char> letters;
  bool inside = false;
  std::string previous;
  for (const std::string& line :
       split_lines(testing::read_file(source_path("doc/rendo-chart.1")))) {
    if (line.rfind(".SH", 0) == 0) inside = line == ".SH OPTIONS";
    if (inside && (previous == ".TP" || previous == ".TQ")) {
      for (std::sregex_iterator it(line.begin(), line.end(), kSwitch), end;
           it != end; ++it) {
        const char c = (*it)[2].str()[0];
        letters.insert(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                            : c);
      }
    }
    previous = line;
  }
  return std::string(letters.begin(), letters.end());
}

TEST(ChartDocs, ManualAndReadmeNameEverySwitch) {
  const std::string accepted = accepted_letters();
  EXPECT_EQ(accepted, "?bcehinot");
  EXPECT_EQ(documented_letters(), accepted);
  const std::set<char> listed =
      testing::switches_in_table(readme_section("## Charts"));
  EXPECT_EQ(std::string(listed.begin(), listed.end()), accepted);
}

std::string chart_console(const std::string& arg) {
  testing::ScratchDir dir;
  Console console;
  run_chart_program({"rendo-chart", arg}, console);
  return console.captured();
}

// --version prints the banner that begins the help, and nothing else: the
// help, the page and the README say so as they do for rendo's.
TEST(ChartDocs, VersionIsTheBannerAsTheDocumentsSay) {
  const std::string help = chart_console("-h");
  const std::string banner = help.substr(0, help.find("\n\n") + 2);
  EXPECT_EQ(chart_console("--version"), banner);
  EXPECT_NE(help.find("\n  --version ......... The banner alone, which names "
                      "the version.\n"),
            std::string::npos)
      << help;
  EXPECT_NE(testing::read_file(source_path("doc/rendo-chart.1"))
                .find(".B \\-\\-version\nShows the banner, which names the "
                      "version, and ends with status 0.\n"),
            std::string::npos);
  const std::string row =
      "| `--version` | none | | the banner alone, which names the version |";
  for (const char* section : {"## Charts", "### Switches"}) {
    const std::vector<std::string> lines = readme_section(section);
    EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end())
        << section;
  }
}

TEST(ChartDocs, ReadmeMessagesAreQuotedByTheManualPage) {
  const std::string page = testing::rendered_manual_page("doc/rendo-chart.1");
  if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";
  static const std::regex kCode("`([^`]+)`");
  static const std::regex kPlaceholder("<([a-z]+)>");
  int messages = 0;
  for (const std::string& line : readme_section("## Charts")) {
    if (line.rfind("| `", 0) != 0 || line.rfind("| `-", 0) == 0) continue;
    const std::string cell = line.substr(0, line.find(" | ", 1));
    for (std::sregex_iterator it(cell.begin(), cell.end(), kCode), end;
         it != end; ++it) {
      const std::string message =
          std::regex_replace((*it)[1].str(), kPlaceholder, "$1");
      EXPECT_NE(page.find(message), std::string::npos)
          << "\"" << message << "\" is not in the manual page";
      ++messages;
    }
  }
  EXPECT_EQ(messages, 23);
}

}  // namespace
}  // namespace rendo
