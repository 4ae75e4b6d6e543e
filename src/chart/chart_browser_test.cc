// The example page in a real browser: headless Chromium renders it without
// a console message (the page's policy would report anything it tried to
// load, and it has no script), and the screenshots at a desktop's width and
// at a phone's show the charts at their own size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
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

// The first inbound-colour swatch of the page (the traffic chart's
// legend, 12 by 10 units): its size in pixels, 0 by 0 when there is none.
std::pair<int, int> first_swatch(const testing::Image& image) {
  constexpr uint32_t kInbound = 0x2b6cb0;
  auto at = [&](int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (at(x, y) != kInbound) continue;
      int w = 0, h = 0;
      while (x + w < image.width && at(x + w, y) == kInbound) ++w;
      while (y + h < image.height && at(x, y + h) == kInbound) ++h;
      return {w, h};
    }
  }
  return {0, 0};
}

// The rows of column `x` in the boxes' border colour.
int border_rows(const testing::Image& image, int x) {
  int rows = 0;
  for (int y = 0; y < image.height; ++y) {
    rows += image.pixels[static_cast<size_t>(y) * image.width + x] == 0xe2e8f0;
  }
  return rows;
}

class ChartBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::kOnWindows) {
      GTEST_SKIP() << "POSIX only: Chromium is started through a POSIX shell";
    }
    chromium_ = testing::find_program("chromium");
    if (chromium_.empty())
      chromium_ = testing::find_program("chromium-browser");
    if (chromium_.empty()) {
      GTEST_SKIP() << "chromium is not on PATH (Debian package chromium): "
                      "the example page is not rendered";
    }
    write_file("RENDO.DAT",
               read_file(testing::source_path("examples/RENDO.DAT")));
    Console console;
    ASSERT_EQ(run_chart_program({"rendo-chart"}, console), 0)
        << console.captured();
  }

  // The page in a window `width` by `height`; false when the screenshot
  // cannot be looked at (the test is then skipped).
  bool screenshot(int width, int height, testing::Image* image) {
    const std::string here = std::filesystem::current_path().string();
    const std::string shot = format("shot-%d.png", width);
    const std::string profile = here + format("/profile-%d", width);
    std::filesystem::create_directory(profile);
    // The flags keep a headless Chromium from reaching out to the network;
    // as root it only starts without its sandbox.
    std::string command =
        "timeout 120 " + shell_quoted(chromium_) +
        " --headless --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update"
        " --disable-sync --hide-scrollbars --enable-logging=stderr --v=0"
        " --user-data-dir=" +
        shell_quoted(profile) +
        (testing::running_as_root() ? " --no-sandbox" : "") +
        format(" --window-size=%d,%d", width, height) +
        " --screenshot=" + shell_quoted(here + "/" + shot) + " " +
        shell_quoted("file://" + here + "/RENDO.HTML") +
        " >chromium.out 2>chromium.log </dev/null";
    const int status = std::system(command.c_str());
    const std::string log = read_file("chromium.log");
    EXPECT_EQ(status, 0) << log;
    // Every message of the page's console is logged as "...:CONSOLE...".
    for (const std::string& line : testing::split_lines(log)) {
      EXPECT_EQ(line.find(":CONSOLE"), std::string::npos) << line;
    }
    std::string error;
    if (status != 0 || !testing::read_png(read_file(shot), image, &error)) {
      ADD_FAILURE() << "the screenshot is not looked at: " << error;
      return false;
    }
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    return image->width == width && image->height == height;
  }

  ScratchDir dir_;
  std::string chromium_;
};

// A desktop window: every chart whole at its own size.
TEST_F(ChartBrowser, ExamplePageAt1280) {
  testing::Image image;
  if (!screenshot(1280, 2400, &image)) return;
  std::map<uint32_t, int> colours;
  for (uint32_t p : image.pixels) ++colours[p];
  // Not blank: the page's background, the inbound bars, the duplicate bars
  // and the outbound line cover their share, among many other colours; 0
  // messages in the heat map show too.
  EXPECT_GT(colours.size(), 100u);
  EXPECT_GT(colours[0xf7f8fa], 100000);
  EXPECT_GT(colours[0x2b6cb0], 20000);
  EXPECT_GT(colours[0xdd6b20], 3000);
  EXPECT_GT(colours[0x2f855a], 200);
  EXPECT_GT(colours[0xd9d9d9], 100);
  EXPECT_EQ(first_swatch(image), std::make_pair(12, 10));
  // The boxes, 1002 pixels wide, stand in the middle; their right border
  // runs down the page.
  EXPECT_GT(border_rows(image, 1140), 1500);
}

// A phone (390 pixels): the page fits the width, and the charts keep their
// size, their boxes scrolling sideways, instead of shrinking to a third.
TEST_F(ChartBrowser, ExamplePageAt390) {
  testing::Image image;
  if (!screenshot(390, 2400, &image)) return;
  EXPECT_EQ(first_swatch(image), std::make_pair(12, 10));
  EXPECT_GT(border_rows(image, 381), 1500);
}

}  // namespace
}  // namespace rendo
