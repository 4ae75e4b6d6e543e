// Whole runs of rendo-chart: the example history charted as a page, a CSV
// file and an SVG file, and every way a run can fail, each with its message
// and status and without a chart file, whole or in part.
#include "chart/chart_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "testing/docs.h"
#include "testing/system.h"
#include "testing/test_env.h"
#include "testing/xml_check.h"

namespace rendo {
namespace {

using testing::file_exists;
using testing::on_console;
using testing::parse_xml;
using testing::read_file;
using testing::run_rendo_chart;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_file;
using testing::XmlDocument;
using testing::XmlElement;

const char kBanner[] =
    "rendo-chart v1.0 -- charts of the Rendo history database\n\n";

const char kUsage[] =
    "Usage: rendo-chart [-i<HistoryFile>] [-o<OutputFile>] [-switches ...]\n"
    "   or: rendo-chart -h  for more help\n";

// Reading examples/RENDO.DAT, copied into the working directory.
const std::string kReadingExample = "collecting data from history file (" +
                                    on_console("RENDO.DAT") +
                                    ")\n"
                                    "  processing 1993-12-20\n"
                                    "  processing 1993-12-21\n"
                                    "  processing 1993-12-22\n"
                                    "  processing 1993-12-23\n"
                                    "  processing 1993-12-24\n"
                                    "  processing 1993-12-25\n"
                                    "  processing 1993-12-26\n";

class ChartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("RENDO.DAT",
               read_file(testing::source_path("examples/RENDO.DAT")));
  }
  ScratchDir dir_;
};

// The rows of the totals table: name and number.
std::vector<std::string> totals_of(const XmlDocument& doc) {
  std::vector<std::string> rows;
  for (size_t i = 0; i + 1 < doc.elements.size(); ++i) {
    const XmlElement& e = doc.elements[i];
    if (e.name == "td" && !e.attributes.count("class") &&
        doc.elements[i + 1].name == "td") {
      rows.push_back(e.text + ": " + doc.elements[i + 1].text);
    }
  }
  return rows;
}

// With no switch at all: RENDO.DAT charted into RENDO.HTML.
TEST_F(ChartProgramTest, ExampleHistoryAsAPage) {
  const RunResult r = run_rendo_chart({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, std::string(kBanner) + kReadingExample +
                           "writing chart page to file RENDO.HTML\n");
  const XmlDocument doc = parse_xml(read_file("RENDO.HTML"));
  ASSERT_EQ(doc.error, "");
  // The sums of the seven date records of examples/RENDO.DAT: inbound
  // 127+143+178+132+184+134+128, outbound 196+210+262+182+311+179+156,
  // and so on; 30 area records with traffic; 6 addresses that sent mail
  // (1:234/5, to which the packets went, sent none).
  EXPECT_EQ(totals_of(doc),
            (std::vector<std::string>{
                "Days with a record: 7", "Inbound echomail: 1,026",
                "Outbound echomail: 1,496", "Duplicate echomail: 22",
                "Inbound netmail: 32", "Outbound netmail: 29",
                "Inbound packets: 72", "Inbound compressed mail: 52 bundles",
                "Number of runs: 23", "Areas with traffic: 30", "Links: 6"}));
  bool heading = false;
  for (const XmlElement& e : doc.elements) {
    heading = heading ||
              (e.name == "h1" && e.text ==
                                     "EchoMail Processing Log of Activity for "
                                     "1:234/5");
  }
  EXPECT_TRUE(heading);
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"RENDO.DAT", "RENDO.HTML"}));
}

// The CSV repeats every date record of the history: the date, then the
// sixteen numbers as they stand in the file.
TEST_F(ChartProgramTest, ExampleHistoryAsCsv) {
  const RunResult r = run_rendo_chart({"-iRENDO.DAT", "-oDays.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, std::string(kBanner) + kReadingExample +
                           "writing daily numbers to file Days.csv\n");
  std::string expected =
      "date,first_time,last_time,echo_in,echo_sent,dupes,bundle_bytes,"
      "bundles,packet_bytes,packets,run_time,runs,net_in,net_out,toss_time,"
      "scan_time,toss_scan_time\n";
  for (const std::string& line : testing::split_lines(read_file("RENDO.DAT"))) {
    if (line.rfind("1,", 0) == 0) expected += line.substr(2) + "\n";
  }
  EXPECT_EQ(testing::read_text_output("Days.csv"), expected);
}

TEST_F(ChartProgramTest, OneChartAsSvgWithTitleAndCount) {
  const RunResult r = run_rendo_chart(
      {"-oLINKS.SVG", "-cl", "-n2", "-tHarbour", "Lights", "&", "friends"});
  EXPECT_EQ(r.status, 0) << r.console;
  const XmlDocument doc = parse_xml(read_file("LINKS.SVG"));
  ASSERT_EQ(doc.error, "");
  std::vector<std::string> texts;
  for (const XmlElement& e : doc.elements) {
    if (e.name == "text") texts.push_back(e.text);
  }
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Harbour Lights & friends");
  EXPECT_EQ(texts[2], "The links, 1993-12-20 to 1993-12-26");
  // The two busiest links only.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1:234/6"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1:234/7"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1:234/8"), 0);
}

TEST_F(ChartProgramTest, HelpShowsEverySwitch) {
  for (const char* arg : {"-h", "-H", "/?", "help", "HELP", "--help"}) {
    SCOPED_TRACE(arg);
    const RunResult r = run_rendo_chart({arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console.rfind(std::string(kBanner) + "Usage: rendo-chart ", 0),
              0u);
    for (const char* entry :
         {"  -i<HistoryFile> ", "  -o<OutputFile> ", "  -b<YYYY-MM-DD> ",
          "  -e<YYYY-MM-DD> ", "  -n<Count> ", "  -c<t|a|m|l> ", "  -h ",
          "  -t<title> "}) {
      EXPECT_NE(r.console.find(entry), std::string::npos) << entry;
    }
  }
  EXPECT_EQ(testing::directory_names("."),
            std::vector<std::string>{"RENDO.DAT"});
}

// A mistake on the command line: its message, the short usage, status 1,
// and nothing read or written.
TEST_F(ChartProgramTest, CommandLineMistakes) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-x"}, "unknown command line switch: -x\n"},
      {{"RENDO.DAT"}, "unknown command line argument: RENDO.DAT\n"},
      {{"-o"}, "switch -o requires a value\n"},
      {{"-b"}, "switch -b requires a value\n"},
      {{"-b1994-02-30"}, "-b takes a day written YYYY-MM-DD: -b1994-02-30\n"},
      {{"-E12-31-1993"}, "-E takes a day written YYYY-MM-DD: -E12-31-1993\n"},
      {{"-n0"}, "-n takes a number from 1 to 4096: -n0\n"},
      {{"-n4097"}, "-n takes a number from 1 to 4096: -n4097\n"},
      {{"-n12a"}, "-n takes a number from 1 to 4096: -n12a\n"},
      {{"-cx"}, "-c takes one letter of t, a, m and l: -cx\n"},
      {{"-ctt"}, "-c takes one letter of t, a, m and l: -ctt\n"},
      {{"-oRENDO.TXT"},
       "the chart file must end in .html, .htm, .svg or .csv: RENDO.TXT\n"},
      {{"-o.html"},
       "the chart file must end in .html, .htm, .svg or .csv: .html\n"},
      {{"-b1994-01-02", "-e1994-01-01"},
       "-b1994-01-02 is after -e1994-01-01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = run_rendo_chart(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, kBanner + c.message + kUsage);
  }
  EXPECT_EQ(testing::directory_names("."),
            std::vector<std::string>{"RENDO.DAT"});
}

// A history that cannot be read whole: its message, status 1, no chart.
TEST_F(ChartProgramTest, HistoryFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  };
  write_file("EMPTY.DAT", "");
  // Found by the search, but it cannot be opened: on POSIX the backslash
  // is a path separator to the program; on Windows another program holds
  // the file without sharing it.
  const std::string unreadable = testing::kOnWindows ? "XAY.DAT" : "X\\Y.DAT";
  write_file(unreadable, "");
  testing::HeldWithoutSharing held(unreadable);
  if (testing::kOnWindows) {
    ASSERT_TRUE(held.holds());
  }
  const Case cases[] = {
      {{"-iNONE*.DAT"},
       "cannot locate history filename matching (" + on_console("NONE*.DAT") +
           ")\n"},
      {{"-iEMPTY.DAT"},
       "collecting data from history file (" + on_console("EMPTY.DAT") +
           ")\nNo history data found!\n"},
      {{"-iX?Y.DAT"},
       "can't open history file (" + on_console(unreadable) + ") for read.\n"},
      {{"-b1995-01-01"},
       kReadingExample + "No history data found from 1995-01-01 to the "
                         "last day!\n"},
      {{"-e1993-12-19"},
       kReadingExample + "No history data found from the first day to "
                         "1993-12-19!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = run_rendo_chart(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, kBanner + c.console);
  }
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"EMPTY.DAT", "RENDO.DAT", unreadable}));
}

// The chart file is written whole or not at all: a failure leaves the file
// there was (or none) and no new file beside it.
TEST_F(ChartProgramTest, ChartFileWholeOrNotAtAll) {
  const std::string writing =
      std::string(kBanner) + kReadingExample + "writing chart page to file ";
  RunResult r = run_rendo_chart({"-oNODIR/X.HTML"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, writing +
                           "NODIR/X.HTML\ncannot open chart file "
                           "(NODIR/X.HTML) for output\n");

  // A directory in the file's place cannot be replaced.
  ASSERT_TRUE(testing::make_dir("OUT.HTML"));
  r = run_rendo_chart({"-oOUT.HTML"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, writing + "OUT.HTML\nerror writing OUT.HTML\n");
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"OUT.HTML", "RENDO.DAT"}));

  // A full disk: the old page stays as it was. POSIX only: the disk fills
  // by a limit of the file size.
  write_file("RENDO.HTML", "the page of last night");
  if (testing::kHasFileSizeLimit) {
    {
      testing::FileSizeLimit limit(4096);
      r = run_rendo_chart({});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, writing + "RENDO.HTML\nerror writing RENDO.HTML\n");
    EXPECT_EQ(read_file("RENDO.HTML"), "the page of last night");
    EXPECT_EQ(
        testing::directory_names("."),
        (std::vector<std::string>{"OUT.HTML", "RENDO.DAT", "RENDO.HTML"}));
  }

  // Written, it replaces the old page, found in any letter case; Windows
  // gives the file that replaces it the name as typed.
  std::filesystem::rename("RENDO.HTML", "rendo.html");
  r = run_rendo_chart({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(parse_xml(read_file("rendo.html")).error, "");
  const std::string replaced =
      testing::kOnWindows ? "RENDO.HTML" : "rendo.html";
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"OUT.HTML", "RENDO.DAT", replaced}));
}

}  // namespace
}  // namespace rendo
