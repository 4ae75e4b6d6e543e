#include "output/sink.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "testing/report_fixture.h"

namespace rendo {
namespace {

using testing::expect_exit;
using testing::lines;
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
  EXPECT_EQ(env.console_output(), "");
}

TEST(SinkTest, MessageModeAloneCreatesNoReportFile) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mmsgs"});
  report_text(env.sink, "x");
  env.finish();
  EXPECT_EQ(env.report_file(), "(no report file)");
  EXPECT_EQ(env.console_output().find("generating report"), std::string::npos);
  EXPECT_TRUE(testing::file_exists("msgs/2.msg"));
}

TEST(SinkTest, FirstOutputOpensTheFileAndWritesTheHeaderOnce) {
  ReportEnv env;
  env.parse({});
  report_text(env.sink, "one");
  report_end_line(env.sink);
  report_text(env.sink, "two");
  env.finish();
  EXPECT_EQ(env.report_file(), kHeader + "one\ntwo");
  EXPECT_EQ(env.console_output(), "generating report to file RENDO.RPT\n");
}

TEST(SinkTest, LineEndBeforeTheFirstTextPrecedesTheHeader) {
  ReportEnv env;
  env.parse({});
  report_end_line(env.sink);
  report_text(env.sink, "text");
  report_end_line(env.sink);
  env.finish();
  EXPECT_EQ(env.report_file(), "\n" + kHeader + "text\n");
}

TEST(SinkTest, HeaderCarriesTheTitleAndSystemAddress) {
  ReportEnv env;
  env.parse({"-tMy", "Title"});
  env.sink.system_address = "2:250/10";
  report_text(env.sink, "x");
  env.finish();
  EXPECT_EQ(env.report_file(),
            lines({pad(16, "EchoMail Processing Log of Activity for 2:250/10"),
                   pad(36, "My Title"), ""}) +
                "x");
}

TEST(SinkTest, CentringPadsToColumnForty) {
  const struct {
    size_t length;
    int pad;
  } cases[] = {{18, 31}, {19, 31}, {20, 30}, {1, 40}, {0, 40},
               {79, 1},  {80, 0},  {81, 0},  {200, 0}};
  for (const auto& c : cases) {
    ReportEnv env;
    env.parse({});
    env.sink.header_written = 1;  // the header block is tested above
    const std::string text(c.length, 'x');
    report_centered(env.sink, text);
    env.finish();
    EXPECT_EQ(env.report_file(), pad(c.pad, text) + "\n") << c.length;
  }
}

TEST(SinkTest, CentringRuntimeStatistics) {
  ReportEnv env;
  env.parse({});
  env.sink.header_written = 1;
  report_centered(env.sink, "Runtime Statistics");
  env.finish();
  EXPECT_EQ(env.report_file(), std::string(31, ' ') + "Runtime Statistics\n");
}

TEST(SinkTest, HeadingIsUnderlinedToTheSameLength) {
  ReportEnv env;
  env.parse({});
  env.sink.header_written = 1;
  report_heading(env.sink, "Twenty chars heading");
  env.finish();
  EXPECT_EQ(env.report_file(), lines({pad(30, "Twenty chars heading"),
                                      pad(30, std::string(20, '='))}));
}

TEST(SinkTest, TitleIsCutToItsFieldAndMarkedContinued) {
  ReportEnv env;
  set_report_title(env.sink, std::string(80, 'T'));
  EXPECT_EQ(env.sink.report_title, std::string(71, 'T'));
  set_report_title(env.sink, "EchoMail Traffic");
  mark_title_continued(env.sink);
  EXPECT_EQ(env.sink.report_title, "EchoMail Traffic (continued)");
  set_report_title(env.sink, std::string(65, 'T'));
  mark_title_continued(env.sink);
  EXPECT_EQ(env.sink.report_title, std::string(65, 'T') + " (cont");
}

TEST(SinkTest, BothDestinationsAtOnce) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mMSGS", "-oboth.rpt"});
  report_end_line(env.sink);
  report_text(env.sink, "row");
  report_end_line(env.sink);
  // A part break keeps its frame out of the report file.
  ++env.sink.report_file_suppressed;
  report_text(env.sink, "message only");
  report_end_line(env.sink);
  env.sink.report_file_suppressed = 0;
  report_text(env.sink, "end");
  env.finish();

  EXPECT_EQ(env.report_file(), "\n" + kHeader + "row\nend");
  const std::string message = read_file("msgs/2.msg");
  ASSERT_GT(message.size(), 190u);
  // The line end written before any part was open is not in the message.
  EXPECT_EQ(message.substr(190),
            pad(20, "EchoMail Processing Log of Activity for ") +
                "\r\rrow\rmessage only\rend" + std::string(1, '\0'));
  EXPECT_EQ(env.console_output(),
            "generating report to file BOTH.RPT\n"
            "writing message part 1 to MSGS/2.MSG []\n");
}

TEST(SinkTest, ReportFileWriteErrorIsReported) {
  ReportEnv env;
  env.parse({"-o/dev/full"});
  report_text(env.sink, "lost");
  EXPECT_FALSE(env.sink.write_failed);
  close_report_file(env.sink);
  EXPECT_TRUE(env.sink.write_failed);
  EXPECT_EQ(env.console_output(),
            "generating report to file /DEV/FULL\n"
            "error writing /DEV/FULL\n");
}

TEST(SinkTest, ReportFileThatCannotBeCreatedEndsTheRun) {
  ReportEnv env;
  env.parse({"-onodir/x.rpt"});
  expect_exit(1, [&] { report_text(env.sink, "x"); });
  EXPECT_EQ(env.console_output(),
            "generating report to file NODIR/X.RPT\n"
            "cannot open report file (NODIR/X.RPT) for output\n");
}

// A file size limit makes the message file's writes fail, as a full disk
// would.
TEST(SinkTest, MessageWriteErrorIsReportedWhenThePartCloses) {
  ReportEnv env;
  std::filesystem::create_directory("msgs");
  env.parse({"-mmsgs"});
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  report_text(env.sink, "text");
  message_close_part(env.sink);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(env.sink.write_failed);
  EXPECT_EQ(env.sink.message_open, 0);
  EXPECT_EQ(env.console_output(),
            "writing message part 1 to MSGS/2.MSG []\n"
            "error writing MSGS/2.MSG\n");
}

}  // namespace
}  // namespace rendo
