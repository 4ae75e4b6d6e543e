#include "output/sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testing/report_fixture.h"
#include "testing/system.h"

namespace rendo {
namespace {

using testing::as_kept;
using testing::expect_exit;
using testing::lines;
using testing::message_file;
using testing::native_separators;
using testing::pad;
using testing::read_file;
using testing::ReportEnv;

// The header block of a run whose system address is unknown.
const std::string kHeader =
    lines({pad(20, "EchoMail Processing Log of Activity for "), ""});

TEST(SinkTest, ReportFileIsNotCreatedWithoutOutput) {
  ReportEnv env;
  env.parse({"-rx"});
  env.date("1994-01-01");
  env.area("FIDO.GENERAL", 3);
  env.run();
  EXPECT_EQ(env.report_file(), "(no report file)");
  // The empty console confirms that the file was never opened, since opening prints a line first.
  EXPECT_EQ(env.console_output(), "");
}

TEST(SinkTest, MessageModeAloneCreatesNoReportFile) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mmsgs"});
  env.sink.report_text("x");
  env.finish();
  EXPECT_EQ(env.report_file(), "(no report file)");
  // Searched rather than compared whole, because opening a message part prints a line of its own.
  EXPECT_EQ(env.console_output().find("generating report"), std::string::npos);
  EXPECT_TRUE(testing::file_exists("msgs/2.msg"));
}

TEST(SinkTest, FirstOutputOpensTheFileAndWritesTheHeaderOnce) {
  ReportEnv env;
  env.parse({});
  env.sink.report_text("one");
  env.sink.report_end_line();
  // Left without a line end, to show that finishing the run adds none.
  env.sink.report_text("two");
  env.finish();
  EXPECT_EQ(env.report_file(), kHeader + "one\ntwo");
  EXPECT_EQ(env.console_output(), "generating report to file RENDO.RPT\n");
}

TEST(SinkTest, LineEndBeforeTheFirstTextPrecedesTheHeader) {
  ReportEnv env;
  env.parse({});
  // A line end skips the header check but still reaches the file, so it creates the file and lands
  // ahead of the header.
  env.sink.report_end_line();
  env.sink.report_text("text");
  env.sink.report_end_line();
  env.finish();
  EXPECT_EQ(env.report_file(), "\n" + kHeader + "text\n");
}

TEST(SinkTest, HeaderCarriesTheTitleAndSystemAddress) {
  ReportEnv env;
  // The two arguments form one title, "My Title": 8 characters, so 40 - 4 = 36 spaces. The address
  // makes the line above it 48 characters long, so 40 - 24 = 16.
  env.parse({"-tMy", "Title"});
  env.sink.set_system_address({"2:250/10"});
  env.sink.report_text("x");
  env.finish();
  EXPECT_EQ(env.report_file(),
            lines({pad(16, "EchoMail Processing Log of Activity for 2:250/10"),
                   pad(36, "My Title"), ""}) +
                "x");
}

TEST(SinkTest, CentringPadsToColumnForty) {
  // Odd lengths round down: 1 / 2 is 0, which leaves 40 spaces, and 79 / 2 is 39, which leaves 1.
  // At 81 and 200 the pad is negative and must act as 0.
  const struct {
    size_t length;
    int pad;
  } cases[] = {{18, 31}, {19, 31}, {20, 30}, {1, 40}, {0, 40},
               {79, 1},  {80, 0},  {81, 0},  {200, 0}};
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse({});
    env.sink.mark_header_written();  // the header block is tested above
    const std::string text(c.length, 'x');
    env.sink.report_centered(text);
    env.finish();
    EXPECT_EQ(env.report_file(), pad(c.pad, text) + "\n") << c.length;
  }
}

TEST(SinkTest, CentringRuntimeStatistics) {
  ReportEnv env;
  env.parse({});
  env.sink.mark_header_written();
  env.sink.report_centered("Runtime Statistics");
  env.finish();
  EXPECT_EQ(env.report_file(), std::string(31, ' ') + "Runtime Statistics\n");
}

TEST(SinkTest, HeadingIsUnderlinedToTheSameLength) {
  ReportEnv env;
  env.parse({});
  env.sink.mark_header_written();
  env.sink.report_heading("Twenty chars heading");
  env.finish();
  EXPECT_EQ(env.report_file(), lines({pad(30, "Twenty chars heading"),
                                      pad(30, std::string(20, '='))}));
}

TEST(SinkTest, TitleIsCutToItsFieldAndMarkedContinued) {
  ReportEnv env;
  env.sink.set_report_title(std::string(80, 'T'));
  EXPECT_EQ(env.sink.report_title(), std::string(71, 'T'));
  env.sink.set_report_title("EchoMail Traffic");
  env.sink.mark_title_continued();
  EXPECT_EQ(env.sink.report_title(), "EchoMail Traffic (continued)");
  // 65 characters leave room for 6 of the suffix's 12, so the title ends in " (cont".
  env.sink.set_report_title(std::string(65, 'T'));
  env.sink.mark_title_continued();
  EXPECT_EQ(env.sink.report_title(), std::string(65, 'T') + " (cont");
}

TEST(SinkTest, BothDestinationsAtOnce) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mMSGS", "-oboth.rpt"});
  env.sink.report_end_line();
  env.sink.report_text("row");
  env.sink.report_end_line();
  // A part break keeps its frame out of the report file.
  for (int row = 0; row <= kPartLineLimit; ++row) env.sink.count_part_line();
  EXPECT_TRUE(env.sink.break_part_if_full(PartEnd::kFooter, [&] {
    env.sink.report_text("message only");
    env.sink.report_end_line();
  }));
  env.sink.report_text("end");
  env.finish();

  EXPECT_EQ(env.report_file(), "\n" + kHeader + "row\nend");
  const std::string message = read_file("msgs/2.msg");
  ASSERT_GT(message.size(), 190u);
  // The line end written before any part was open is not in the message.
  EXPECT_EQ(message.substr(190),
            pad(20, "EchoMail Processing Log of Activity for ") +
                "\r\rrow\r\r" + pad(27, "(continued in next message)") + "\r" +
                std::string(1, '\0'));
  // The open line is ended before the NUL in the message only.
  EXPECT_EQ(read_file("msgs/3.msg").substr(190),
            "message only\rend\r" + std::string(1, '\0'));
  EXPECT_EQ(env.console_output(),
            "generating report to file " + as_kept("both.rpt") +
                "\n"
                "writing message part 1 to " +
                native_separators("MSGS/") + message_file("2") +
                " []\n"
                "writing message part 2 to " +
                native_separators("MSGS/") + message_file("3") + " []\n");
}

// The part holds "a", an ended line, and "b", still open, when the break is
// asked for; "H" stands for the report's heading block, "c" for what
// follows. Every part closes on an ended line, also the one that breaks on
// its open line: a tosser appends its SEEN-BY lines after the text.
TEST(SinkTest, PartBreaksOnceMoreThan100RowsAreCounted) {
  const std::string footer = pad(27, "(continued in next message)") + "\r";
  const struct {
    int rows;
    PartEnd end;
    std::vector<std::string> parts;
  } cases[] = {
      {100, PartEnd::kFooter, {"a\rbc\r"}},
      {101, PartEnd::kFooter, {"a\rb\r" + footer, "Hc\r"}},
      {101, PartEnd::kLineEnd, {"a\rb\r", "Hc\r"}},
      {101, PartEnd::kOpenLine, {"a\rb\r", "Hc\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    SCOPED_TRACE(static_cast<int>(c.end));
    ReportEnv env;
    env.use_messages(/*also_file=*/false);
    env.sink.mark_header_written();
    env.sink.report_text("a");
    env.sink.report_end_line();
    env.sink.report_text("b");
    for (int row = 0; row < c.rows; ++row) env.sink.count_part_line();
    const bool broke =
        env.sink.break_part_if_full(c.end, [&] { env.sink.report_text("H"); });
    env.sink.report_text("c");
    EXPECT_EQ(broke, c.parts.size() > 1);
    EXPECT_EQ(env.sink.part_lines(), broke ? 0 : c.rows);
    std::vector<std::string> bodies;
    for (const testing::MessagePart& part : env.message_parts()) {
      bodies.push_back(part.body);
    }
    EXPECT_EQ(bodies, c.parts);
  }
}

TEST(SinkTest, ReportFileAloneNeverBreaks) {
  ReportEnv env;
  env.parse({});
  env.sink.mark_header_written();
  // Far above the limit, so that only the missing message mode can prevent the break.
  for (int row = 0; row < 500; ++row) env.sink.count_part_line();
  EXPECT_FALSE(env.sink.break_part_if_full(
      PartEnd::kFooter, [&] { env.sink.report_text("heading"); }));
  env.sink.report_text("row");
  EXPECT_EQ(env.report_file(), "row");
}

TEST(SinkTest, ReportFileWriteErrorIsReported) {
  if (testing::full_device().empty()) {
    GTEST_SKIP() << "no full device on Windows";
  }
  ReportEnv env;
  env.parse({"-o/dev/full"});
  env.sink.report_text("lost");
  EXPECT_FALSE(env.sink.write_failed());
  env.sink.close_report_file();
  EXPECT_TRUE(env.sink.write_failed());
  EXPECT_EQ(env.console_output(),
            "generating report to file /dev/full\n"
            "error writing /dev/full\n");
}

TEST(SinkTest, ReportFileThatCannotBeCreatedEndsTheRun) {
  ReportEnv env;
  env.parse({"-onodir/x.rpt"});
  expect_exit(1, [&] { env.sink.report_text("x"); });
  const std::string name = as_kept("nodir/x.rpt");
  EXPECT_EQ(env.console_output(), "generating report to file " + name +
                                      "\n"
                                      "cannot open report file (" +
                                      name + ") for output\n");
}

// A file size limit makes the message file's writes fail, as a full disk
// would.
TEST(SinkTest, MessageWriteErrorIsReportedWhenThePartCloses) {
  if (!testing::kHasFileSizeLimit) {
    GTEST_SKIP() << "needs RLIMIT_FSIZE (POSIX)";
  }
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mmsgs"});
  {
    testing::FileSizeLimit limit(100);
    env.sink.report_text("text");
    env.sink.message_close_part();
  }

  EXPECT_TRUE(env.sink.write_failed());
  EXPECT_FALSE(env.sink.message_open());
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to msgs/2.msg []\n"
            "error writing msgs/2.msg\n");
}

// The report is written under a temporary name beside the file and takes
// its name once complete, so that until then the earlier report stays as
// it was. A temporary name another run left behind is passed over.
TEST(SinkTest, ReportFileIsPutInPlaceWhole) {
  ReportEnv env;
  testing::write_file("RENDO.RPT", "earlier\n");
  testing::write_file("RENDO.RPT.0.tmp", "left by a run killed outright");
  env.parse({});
  env.sink.report_text("new");
  env.sink.report_end_line();
  EXPECT_EQ(read_file("RENDO.RPT"), "earlier\n");
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"RENDO.RPT", "RENDO.RPT.0.tmp",
                                      "RENDO.RPT.1.tmp"}));
  env.finish();
  EXPECT_EQ(env.report_file(), kHeader + "new\n");
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"RENDO.RPT", "RENDO.RPT.0.tmp"}));
  EXPECT_EQ(read_file("RENDO.RPT.0.tmp"), "left by a run killed outright");
  EXPECT_FALSE(env.sink.write_failed());
}

// However the report does not get to its end, the earlier one stays and
// no temporary file is left.
TEST(SinkTest, ReportOfARunThatFailsReplacesNothing) {
  const struct {
    const char* what;
    std::function<void(ReportSink&)> end;
    bool write_error;
  } cases[] = {
      {"the run taken back", [](ReportSink& sink) { sink.take_back(); }, false},
      // A fatal failure: the sink goes with the run.
      {"the sink gone", [](ReportSink&) {}, false},
      // Something else takes the name meanwhile.
      {"the rename failing",
       [](ReportSink& sink) {
         std::filesystem::remove("RENDO.RPT");
         std::filesystem::create_directory("RENDO.RPT");
         sink.close_report_file();
         EXPECT_TRUE(sink.write_failed());
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReportEnv env;
    testing::write_file("RENDO.RPT", "earlier\n");
    env.parse({});
    {
      ReportSink sink(env.options, env.console);
      sink.report_text("new");
      c.end(sink);
    }
    EXPECT_EQ(testing::directory_names("."),
              std::vector<std::string>{"RENDO.RPT"});
    if (!c.write_error) {
      EXPECT_EQ(read_file("RENDO.RPT"), "earlier\n");
    }
    EXPECT_EQ(env.console_output(),
              std::string("generating report to file RENDO.RPT\n") +
                  (c.write_error ? "error writing RENDO.RPT\n" : ""));
  }
}

// A message part that could not be written fails the run: the report,
// complete as it may be, does not replace the earlier one.
TEST(SinkTest, MessageWriteErrorKeepsTheEarlierReport) {
  if (!testing::kHasFileSizeLimit) {
    GTEST_SKIP() << "needs RLIMIT_FSIZE (POSIX)";
  }
  ReportEnv env;
  testing::write_file("RENDO.RPT", "earlier\n");
  env.use_messages(/*also_file=*/true);
  env.sink.report_text("text");
  {
    // The report's text is still in its buffer.
    testing::FileSizeLimit limit(100);
    env.sink.message_close_part();
  }
  env.sink.close_report_file();
  EXPECT_TRUE(env.sink.write_failed());
  EXPECT_EQ(read_file("RENDO.RPT"), "earlier\n");
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"RENDO.RPT", "msgs"}));
}

// Replacing the report keeps what the system knows of it: its permissions,
// a link that names it, and every name of a file of several (written in
// place, as is a device). A file this process may not write is not
// replaced either: it cannot be opened, as before.
TEST(SinkTest, ReplacedReportKeepsItsPermissionsLinksAndNames) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "POSIX permissions and links";
  }
  namespace fs = std::filesystem;
  ReportEnv env;
  testing::write_file("MODE.RPT", "earlier\n");
  fs::permissions("MODE.RPT", fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read);
  fs::create_directory("real");
  testing::write_file("real/TARGET.RPT", "earlier\n");
  ASSERT_TRUE(testing::make_symlink("real/TARGET.RPT", "LINK.RPT"));
  testing::write_file("ONE.RPT", "earlier\n");
  ASSERT_TRUE(testing::make_hard_link("ONE.RPT", "TWO.RPT"));
  for (const char* name : {"MODE.RPT", "LINK.RPT", "ONE.RPT", "/dev/null"}) {
    SCOPED_TRACE(name);
    Options options;
    options.report_to_file = true;
    options.report_name = name;
    ReportSink sink(options, env.console);
    sink.mark_header_written();
    sink.report_text("new\n");
    sink.close_report_file();
    EXPECT_FALSE(sink.write_failed());
  }
  EXPECT_EQ(read_file("MODE.RPT"), "new\n");
  EXPECT_EQ(fs::status("MODE.RPT").permissions(), fs::perms::owner_read |
                                                      fs::perms::owner_write |
                                                      fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink("LINK.RPT"));
  EXPECT_EQ(read_file("real/TARGET.RPT"), "new\n");
  EXPECT_EQ(testing::directory_names("real"),
            std::vector<std::string>{"TARGET.RPT"});
  EXPECT_EQ(read_file("TWO.RPT"), "new\n");
  EXPECT_EQ(fs::hard_link_count("ONE.RPT"), 2u);

  if (!testing::running_as_root()) {
    fs::permissions("MODE.RPT", fs::perms::owner_read);
    env.parse({"-oMODE.RPT"});
    expect_exit(1, [&] { env.sink.report_text("x"); });
    EXPECT_EQ(env.console_output(),
              "generating report to file MODE.RPT\n"
              "cannot open report file (MODE.RPT) for output\n");
    EXPECT_EQ(read_file("MODE.RPT"), "new\n");
  }
}

// On Windows another program may hold the report open without sharing it:
// it cannot be replaced, nor opened, and stays as it was.
TEST(SinkTest, ReportHeldByAnotherProgramStaysAsItWas) {
  if (!testing::kOnWindows) GTEST_SKIP() << "Windows share modes";
  ReportEnv env;
  testing::write_file("HELD.RPT", "earlier\n");
  testing::HeldWithoutSharing held("HELD.RPT");
  ASSERT_TRUE(held.holds());
  env.parse({"-oHELD.RPT"});
  expect_exit(1, [&] { env.sink.report_text("x"); });
  EXPECT_EQ(env.console_output(),
            "generating report to file HELD.RPT\n"
            "cannot open report file (HELD.RPT) for output\n");
  EXPECT_EQ(testing::directory_names("."),
            std::vector<std::string>{"HELD.RPT"});
}

}  // namespace
}  // namespace rendo
