// The report phase of the main sequence, seen from the command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/main_sequence.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::file_exists;
using testing::run_rendo;
using testing::ScratchDir;
using testing::write_file;

TEST(ReportPhaseTest, NoDataWritesNoReportAndNoMessage) {
  ScratchDir dir;
  write_file("VORN.LOG", "");
  std::filesystem::create_directory("msgs");
  const auto result = run_rendo({"VORN.LOG", "-mmsgs", "-oout.rpt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.console.find("No log data found!\n"), std::string::npos);
  EXPECT_EQ(result.console.find("generating report"), std::string::npos);
  EXPECT_FALSE(file_exists("OUT.RPT"));
  EXPECT_FALSE(file_exists("msgs/2.msg"));
}

}  // namespace
}  // namespace rendo
