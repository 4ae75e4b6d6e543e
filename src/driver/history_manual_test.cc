// The manual page of the history file, rendo.dat(5), against the program:
// its example records are what the program wrote into the example history,
// and its awk one-liner gives the figure the program reports from it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "testing/docs.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::find_program;
using testing::read_file;
using testing::run_command;
using testing::run_rendo;
using testing::ScratchDir;
using testing::source_path;
using testing::split_lines;
using testing::trimmed;
using testing::write_file;

const char kPage[] = "doc/rendo.dat.5";

// `line` with the roff escapes the page uses for plain characters undone.
std::string unescaped(std::string line) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(ha", "^"}};
  for (const auto& [escape, plain] : escapes) {
    for (size_t at = line.find(escape); at != std::string::npos;
         at = line.find(escape, at + plain.size())) {
      line.replace(at, escape.size(), plain);
    }
  }
  return line;
}

TEST(HistoryManualTest, ExampleRecordsAreLinesOfTheExampleHistory) {
  std::vector<std::string> records;
  bool examples = false, filled = true;
  for (const std::string& line : split_lines(read_file(source_path(kPage)))) {
    if (line.rfind(".SH", 0) == 0) examples = line == ".SH EXAMPLES";
    if (line == ".nf") filled = false;
    if (line == ".fi") filled = true;
    if (examples && !filled && !line.empty() && line[0] >= '0' &&
        line[0] <= '9') {
      records.push_back(unescaped(line));
    }
  }
  ASSERT_GE(records.size(), 4u);
  // In the order of the file: an excerpt, not a made-up block.
  const std::vector<std::string> history =
      split_lines(read_file(source_path("examples/RENDO.DAT")));
  auto previous = history.begin();
  for (const std::string& record : records) {
    auto found = std::find(previous, history.end(), record);
    ASSERT_NE(found, history.end()) << record << " is not in the history "
                                    << "or out of order";
    previous = found + 1;
  }
}

TEST(HistoryManualTest, AwkOneLinerSumsWhatTheRuntimeReportShows) {
  const std::string page = testing::rendered_manual_page(kPage);
  if (page.empty()) GTEST_SKIP() << "groff is needed to format the page";
  if (find_program("awk").empty()) GTEST_SKIP() << "awk is not installed";
  // The first command of the page, as a reader would copy it.
  const size_t begin = page.find("awk -F,");
  ASSERT_NE(begin, std::string::npos);
  const size_t end = page.find("RENDO.DAT", begin);
  ASSERT_NE(end, std::string::npos);
  const std::string command = page.substr(begin, end + 9 - begin);
  ASSERT_NE(command.find("n += $5"), std::string::npos) << command;

  ScratchDir scratch;
  write_file("RENDO.DAT", read_file(source_path("examples/RENDO.DAT")));
  testing::RunResult sum = run_command("sh", {"-c", command});
  ASSERT_EQ(sum.status, 0) << command;

  ASSERT_EQ(run_rendo({"-i", "-rr", "-oweek.rpt"}).status, 0);
  std::string shown;
  for (const std::string& line : split_lines(read_file("week.rpt"))) {
    const std::string label = "Inbound echomail: ";
    if (trimmed(line).rfind(label, 0) == 0) {
      shown = trimmed(line).substr(label.size());
    }
  }
  EXPECT_EQ(sum.console, shown + "\n") << command;
  EXPECT_EQ(shown, "1026");  // the week's 127 + 143 + 178 + 132 + ... + 128
}

}  // namespace
}  // namespace rendo
