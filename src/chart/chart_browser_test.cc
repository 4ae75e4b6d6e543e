// The example page in a real browser: headless Chromium renders it without
// a console message (the page's policy would report anything it tried to
// load, and it has no script), and the screenshot shows the charts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "chart/chart_program.h"
#include "platform/console.h"
#include "testing/docs.h"
#include "testing/png_read.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TEST(ChartBrowser, ExamplePageRendersCleanly) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "POSIX only: Chromium is started through a POSIX shell";
  }
  std::string chromium = testing::find_program("chromium");
  if (chromium.empty()) chromium = testing::find_program("chromium-browser");
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium is not on PATH (Debian package chromium): the "
                    "example page is not rendered";
  }
  ScratchDir dir;
  write_file("RENDO.DAT",
             read_file(testing::source_path("examples/RENDO.DAT")));
  Console console;
  ASSERT_EQ(run_chart_program({"rendo-chart"}, console), 0)
      << console.captured();

  const std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directory("profile");
  // The flags keep a headless Chromium from reaching out to the network;
  // as root it only starts without its sandbox.
  std::string command =
      "timeout 120 " + shell_quoted(chromium) +
      " --headless --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update"
      " --disable-sync --hide-scrollbars --enable-logging=stderr --v=0"
      " --user-data-dir=" +
      shell_quoted(here + "/profile") +
      (testing::running_as_root() ? " --no-sandbox" : "") +
      " --window-size=1100,2400 --screenshot=" +
      shell_quoted(here + "/shot.png") + " " +
      shell_quoted("file://" + here + "/RENDO.HTML") +
      " >chromium.out 2>chromium.log </dev/null";
  const int status = std::system(command.c_str());
  const std::string log = read_file("chromium.log");
  ASSERT_EQ(status, 0) << log;

  // Every message of the page's console is logged as "...:CONSOLE...".
  for (const std::string& line : testing::split_lines(log)) {
    EXPECT_EQ(line.find(":CONSOLE"), std::string::npos) << line;
  }

  testing::Image image;
  std::string error;
  if (!testing::read_png(read_file("shot.png"), &image, &error)) {
    GTEST_SKIP() << "the screenshot is not looked at: " << error;
  }
  EXPECT_EQ(image.width, 1100);
  EXPECT_EQ(image.height, 2400);
  std::map<uint32_t, int> colours;
  for (uint32_t p : image.pixels) ++colours[p];
  // Not blank: the page's background, the inbound bars, the duplicate bars
  // and the outbound line cover their share, among many other colours.
  EXPECT_GT(colours.size(), 100u);
  EXPECT_GT(colours[0xf7f8fa], 100000);
  EXPECT_GT(colours[0x2b6cb0], 20000);
  EXPECT_GT(colours[0xdd6b20], 3000);
  EXPECT_GT(colours[0x2f855a], 200);
}

}  // namespace
}  // namespace rendo
