// Whole runs of rendo-chart: the example history charted as a page, a CSV
// file and an SVG file, and every way a run can fail, each with its message
// and status and without a chart file, whole or in part.
#include "chart/chart_program.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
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

// -o, -b and -e take their value glued or as the next argument, as
// rendo's -o does; -i the next argument unless it is a switch.
TEST_F(ChartProgramTest, ValuesGluedOrNext) {
  write_file("OTHER.DAT", read_file("RENDO.DAT"));
  RunResult r = run_rendo_chart({"-i", "OTHER.DAT", "-o", "Days.csv", "-b",
                                 "1993-12-21", "-e", "1993-12-22"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("collecting data from history file (" +
                           on_console("OTHER.DAT") + ")\n"),
            std::string::npos);
  std::vector<std::string> lines =
      testing::split_lines(testing::read_text_output("Days.csv"));
  ASSERT_EQ(lines.size(), 4u);  // the header, two days, the end
  EXPECT_EQ(lines[1].substr(0, 11), "1993-12-21,");
  EXPECT_EQ(lines[2].substr(0, 11), "1993-12-22,");

  // -i followed by a switch, or last: the default history.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-i", "-oA.CSV"},
        std::vector<std::string>{"-oA.CSV", "-i"}}) {
    r = run_rendo_chart(args);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console, std::string(kBanner) + kReadingExample +
                             "writing daily numbers to file A.CSV\n");
  }
}

// --version: the banner alone, status 0, nothing read or written.
TEST_F(ChartProgramTest, Version) {
  const RunResult r = run_rendo_chart({"--version", "-x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, kBanner);
  EXPECT_EQ(testing::directory_names("."),
            std::vector<std::string>{"RENDO.DAT"});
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
          "  -t<title> ", "  --version "}) {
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
      {{"-e"}, "switch -e requires a value\n"},
      {{"-n"}, "switch -n requires a value\n"},
      {{"-c"}, "switch -c requires a value\n"},
      {{"-b1994-02-30"}, "-b1994-02-30 is not a calendar day\n"},
      {{"-e", "1994-13-01"}, "-e1994-13-01 is not a calendar day\n"},
      {{"-E12-31-1993"}, "-E takes a day written YYYY-MM-DD: -E12-31-1993\n"},
      {{"-b", "1994-1-1"}, "-b takes a day written YYYY-MM-DD: -b 1994-1-1\n"},
      // The next argument is the value, whatever it looks like.
      {{"-o", "-b1994-01-01"},
       "the chart file must end in .html, .htm, .svg or .csv: -b1994-01-01\n"},
      {{"-n", "30"}, "switch -n requires a value\n"},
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

// Histories that once made pages of hundreds of megabytes, or ended in
// an abort: a page of bounded size, status 0.
TEST_F(ChartProgramTest, HostileHistoriesMakeBoundedPages) {
  struct Case {
    const char* name;
    std::string history;
    std::vector<std::string> args;
    size_t most_bytes;
  };
  // One digit of the example changed: 1993-12-26 is 9993-12-26.
  std::string far = read_file("RENDO.DAT");
  far.replace(far.find("1,1993-12-26,"), 13, "1,9993-12-26,");
  // Two days 10,000 years apart, 4096 areas with messages on both.
  std::string apart =
      "\n0,1,2026-01-01,Rendo v1.0\n"
      "1,0000-01-01,7200,80000,4096,0,0,0,0,100,1,60,1,0,0,0,0,60\n"
      "1,9999-12-31,7200,80000,4096,0,0,0,0,100,1,60,1,0,0,0,0,60\n"
      "2,1:1/1,0,0,0,0,0,0,0,100,0,0\n"
      "2,1:1/2,8192,0,0,0,0,100,1,0,0,0\n";
  for (int a = 0; a < 4096; ++a) apart += format("3,AREA.%04d,2,0,0,1,1\n", a);
  // Tags and an address of 4 MB.
  std::string huge =
      "\n0,1,1994-01-10,Rendo v1.0\n"
      "1,1994-01-03,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
      "1,1994-01-04,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
  huge += "2," + std::string(4 << 20, '2') + ",18,0,0,0,0,0,0,0,0,0\n";
  for (char c : {'A', 'B', 'C'}) {
    huge += "3," + std::string(4 << 20, c) + ",6,0,0,3,3\n";
  }
  const Case cases[] = {
      {"FAR.DAT", far, {}, 100000},
      {"APART.DAT", apart, {"-n4096"}, 4000000},
      {"HUGE.DAT", huge, {}, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name, c.history);
    std::vector<std::string> args = {std::string("-i") + c.name, "-oP.HTML"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_rendo_chart(args);
    EXPECT_EQ(r.status, 0) << r.console.substr(0, 2000);
    const std::string page = read_file("P.HTML");
    EXPECT_LT(page.size(), c.most_bytes);
    EXPECT_EQ(parse_xml(page).error, "");
  }
}

// An interrupt while the chart is written removes the new file and ends
// the run as the signal does; the old chart stays as it was.
TEST_F(ChartProgramTest, InterruptWhileWritingLeavesNoNewFile) {
#if !defined(__linux__)
  GTEST_SKIP() << "Linux only: the test sees the new file made (inotify)";
#else
  // A page of some megabytes, so that writing it and having it on disk
  // take longer than the test takes to answer the new file.
  std::string big = "\n0,1,1994-01-10,Rendo v1.0\n";
  for (int d = 3; d <= 9; ++d) {
    big += format("1,1994-01-%02d,0,0,4096,0,0,0,0,0,0,0,0,0,0,0,0,0\n", d);
  }
  for (int a = 0; a < 4096; ++a) {
    big += format("3,AREA.%04d.%s,7,0,0,1,1,1,1,1,1,1\n", a,
                  std::string(40, 'X').c_str());
  }
  write_file("BIG.DAT", big);
  const std::string old_page = "the page of last night";
  for (testing::Signal signal :
       {testing::Signal::kInterrupt, testing::Signal::kTerminate,
        testing::Signal::kHangUp}) {
    SCOPED_TRACE(static_cast<int>(signal));
    // The run may now and then finish first: it is tried again then.
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      write_file("RENDO.HTML", old_page);
      const int watch = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, ".", IN_CREATE), 0);
      testing::BackgroundRun run({"-iBIG.DAT", "-n4096"}, "console.txt", false,
                                 testing::Program::kRendoChart);
      ASSERT_TRUE(run.started());
      bool made = false;
      while (!made) {
        pollfd ready = {watch, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 60000), 1) << "no new file";
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(events + at);
          const std::string name = e->len > 0 ? e->name : "";
          made = made || (name.size() > 4 &&
                          name.compare(name.size() - 4, 4, ".tmp") == 0);
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      run.send(signal);
      int status = 0;
      const std::optional<testing::Signal> ended = run.wait(&status);
      close(watch);
      if (!ended) {
        EXPECT_EQ(status, 0);
        continue;
      }
      EXPECT_EQ(*ended, signal);
      EXPECT_EQ(testing::directory_names("."),
                (std::vector<std::string>{"BIG.DAT", "RENDO.DAT", "RENDO.HTML",
                                          "console.txt"}));
      const std::string page = read_file("RENDO.HTML");
      // A signal that comes after the new page took the old one's place
      // (a slow machine) finds it complete: that run is tried again.
      if (page != old_page) {
        EXPECT_TRUE(page.size() > 8 &&
                    page.compare(page.size() - 8, 8, "</html>\n") == 0)
            << "a page cut short took the old one's place";
        continue;
      }
      caught = true;
    }
    EXPECT_TRUE(caught) << "every run finished before its interrupt";
  }
#endif
}

// Files left beside the chart by runs killed outright (SIGKILL, a power
// cut) stand in no later run's way, and no run touches them.
TEST_F(ChartProgramTest, StaleTemporaryFilesNeverBlock) {
  std::vector<std::string> before = {"RENDO.DAT"};
  for (int n = 0; n < 150; ++n) {
    const std::string name = format("RENDO.HTML.%d.tmp", n);
    write_file(name, "half a page");
    before.push_back(name);
  }
  std::sort(before.begin(), before.end());
  for (int run = 0; run < 3; ++run) {
    const RunResult r = run_rendo_chart({});
    ASSERT_EQ(r.status, 0) << r.console;
  }
  std::vector<std::string> after = testing::directory_names(".");
  after.erase(std::find(after.begin(), after.end(), "RENDO.HTML"));
  EXPECT_EQ(after, before);
  EXPECT_EQ(read_file("RENDO.HTML.7.tmp"), "half a page");
}

}  // namespace
}  // namespace rendo
