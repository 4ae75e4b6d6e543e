/*
 * Checks how lines of an areas file become entries and `dist` counts in the area table, and when a
 * run reads such a file at all. Some tests call the readers on the fixture's own store and compare
 * the captured console text; others write a log and an areas file, run the whole program on them
 * and compare its status and output. GoogleTest makes a new fixture for each test, so counts
 * collect over several reads within one test but not from one test to the next.
 */
#include "areas/areas_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/store_fill.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::find_or_add_area;

using testing::banner;
using testing::on_console;
using testing::run_rendo;
using testing::ScratchDir;
using testing::write_file;

// The lines take 22 and 19 bytes, the "(41 bytes)" the runs below print, so a change here changes
// those expectations. The log brings one area with traffic.
const char kLog[] =
    "B 01-01-1994 10:00:00\n"
    "+ E FIDO.GENERAL 5\n";  // 41 bytes

// The first line has the form of an area line but must be dropped as the header. The rest mixes
// the four comment signs, with and without leading blanks, tabs between words, a lower-case tag, a
// tag given twice and a path without a tag.
const char kAreas[] =
    "C:\\MSG\\HEAD HEADER 1:1/1 1:1/2\r\n"
    "C:\\MSG\\SYSOP SYSOP 1:1/1 1:1/2 1:1/3\r\n"
    "  ; a comment\r\n"
    "% a comment\r\n"
    "* a comment\r\n"
    "- C:\\MSG\\OLD OLD 1:1/1\r\n"
    "\t-C:\\MSG\\OLD OLD 1:1/1\r\n"
    "C:\\MSG\\GEN\tfido.general\t1:1/1\r\n"
    "C:\\MSG\\NET NET_ECHO 1:1/1 1:1/2 1:1/3\r\n"
    "   C:\\MSG\\SYSOP   SYSOP\r\n"
    "C:\\MSG\\EMPTY\r\n"
    "\r\n"
    "   \r\n";

// Compares byte for byte, so a tag that was not raised to upper case would not be found. Null when
// no area has the name.
const AreaStats* find_exact(const Store& store, std::string_view name) {
  for (int i = 0; i < store.areas.count(); ++i) {
    if (store.areas[i].name == name) return &store.areas[i];
  }
  return nullptr;
}

class AreasFileTest : public ::testing::Test {
 protected:
  // Reads `text` as the areas file AREAS.BBS into store_.
  void read_areas(std::string_view text) {
    write_file("AREAS.BBS", text);
    read_areas_file("AREAS.BBS", store_, console_);
  }

  ScratchDir dir_;
  Console console_;
  Store store_;
};

TEST_F(AreasFileTest, AddsAreasAndCountsLinks) {
  // Already in the table, so the line with "fido.general" must find this entry; if it added one,
  // there would be five areas.
  find_or_add_area(store_, "FIDO.GENERAL");
  read_areas(kAreas);
  EXPECT_EQ(console_.captured(), "collecting additional areas from " +
                                     on_console("AREAS.BBS") +
                                     " ... 4 areas\n");
  // ASSERT rather than EXPECT, because the lines below index four entries.
  ASSERT_EQ(store_.areas.count(), 4);
  EXPECT_EQ(find_exact(store_, "HEADER"), nullptr);
  EXPECT_EQ(find_exact(store_, "OLD"), nullptr);
  EXPECT_EQ(store_.areas[0].name, "FIDO.GENERAL");
  EXPECT_EQ(store_.areas[0].dist, 0);  // one link: the mail came from it
  EXPECT_EQ(store_.areas[1].name, "SYSOP");
  EXPECT_EQ(store_.areas[1].dist, 1);  // 3 - 1, then a line without links
  EXPECT_EQ(store_.areas[2].name, "NET_ECHO");
  EXPECT_EQ(store_.areas[2].dist, 2);
  EXPECT_EQ(store_.areas[3].name, "");  // a line with only a path
  EXPECT_EQ(store_.areas[3].dist, 0);
  for (int i = 0; i < store_.areas.count(); ++i) {
    // An areas file brings in areas and links only; it adds no traffic, not even to an area it
    // finds.
    EXPECT_EQ(store_.areas[i].echo_in, 0u);
  }
}

TEST_F(AreasFileTest, DistCollectsOverLinesAndFiles) {
  write_file("A1.BBS",
             "header\n"
             "P SYSOP\n"  // new, no links: stays 0
             "P NET_ECHO a b c\n"
             "P NET_ECHO a b c\n");
  write_file("A2.BBS", "header\nP NET_ECHO a\nP SYSOP a b c\nP SYSOP\n");
  // Both files match and A1 is read first. The log's name is needed only for the message when
  // nothing matches.
  EXPECT_TRUE(read_areas_files("A?.BBS", "VORN.LOG", store_, console_));
  EXPECT_EQ(console_.captured(), "collecting additional areas from " +
                                     on_console("A1.BBS") +
                                     " ... 2 areas\n"
                                     "collecting additional areas from " +
                                     on_console("A2.BBS") + " ... 2 areas\n");
  EXPECT_EQ(find_exact(store_, "NET_ECHO")->dist, 4);  // 2 + 2, then + 1 - 1
  EXPECT_EQ(find_exact(store_, "SYSOP")->dist, 1);     // 0, 3 - 1, then - 1
}

// A hub's area line can list hundreds of links; it is read whole.
TEST_F(AreasFileTest, LongLinesAreReadWhole) {
  std::string line = "C:\\MSG\\BIG BIG_ECHO";
  // The line comes to about 32,000 bytes. If it were cut, its tail would be taken for further area
  // lines and the count of two below would fail.
  for (int i = 0; i < 3000; ++i) line += " 1:234/" + std::to_string(i);
  read_areas("header\n" + line + "\nC:\\MSG\\NEXT NEXT a b\n");
  ASSERT_EQ(store_.areas.count(), 2);
  EXPECT_EQ(store_.areas[0].name, "BIG_ECHO");
  EXPECT_EQ(store_.areas[0].dist, 2999);
  EXPECT_EQ(store_.areas[1].dist, 1);
}

TEST_F(AreasFileTest, NulEndsALine) {
  // The length is passed because a string built from the pointer alone would end at the NUL, after
  // 12 bytes. The links after the NUL are dropped, so TAG stays at 0, and reading goes on at the
  // next line: OTHER gets 3 - 1 = 2.
  read_areas(std::string("header\nP TAG\0 a b c\nP OTHER a b c\n", 34));
  ASSERT_EQ(store_.areas.count(), 2);
  EXPECT_EQ(store_.areas[0].name, "TAG");
  EXPECT_EQ(store_.areas[0].dist, 0);
  EXPECT_EQ(store_.areas[1].dist, 2);
}

TEST_F(AreasFileTest, ReadWithRuntimeOrZeroTrafficReport) {
  write_file("VORN.LOG", kLog);
  write_file("AREAS.BBS", kAreas);
  const std::string log_lines = banner() + "reading log file " +
                                on_console("VORN.LOG") +
                                " (41 bytes)\n"
                                "  processing 01-01-1994\n";
  const std::string collecting = "collecting additional areas from " +
                                 on_console("AREAS.BBS") + " ... 4 areas\n";
  // Each of these asks for report r or z, perhaps among others, and that alone makes the run read
  // AREAS.BBS, with no -a given.
  for (const char* reports : {"-rr", "-rz", "-rrz", "-rdnr"}) {
    testing::RunResult r = run_rendo({reports});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.console.starts_with(log_lines + collecting))
        << reports << "\n"
        << r.console;
  }
  // Without r or z the areas file is not read although it is there, so neither of its messages may
  // appear.
  for (const char* reports : {"-rtnd", "-rx"}) {
    testing::RunResult r = run_rendo({reports});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console.find("collecting"), std::string::npos) << reports;
    EXPECT_EQ(r.console.find("no filename"), std::string::npos) << reports;
  }
}

TEST_F(AreasFileTest, NoMatchingFile) {
  write_file("VORN.LOG", kLog);
  // A pattern that matches nothing does not fail the run: it goes on with the one area from the
  // log.
  testing::RunResult r = run_rendo({"-rr", "-anone*.bbs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.console.starts_with(banner() + "reading log file " +
                                    on_console("VORN.LOG") +
                                    " (41 bytes)\n"
                                    "  processing 01-01-1994\n"
                                    "no filename matching (none*.bbs)\n"
                                    "  using only 1 areas identified in " +
                                    on_console("VORN.LOG") + "\n"))
      << r.console;

  // With no file matched the call returns false even though the table is empty; only a file that
  // was read and left the table empty ends the program.
  EXPECT_FALSE(
      read_areas_files("NONE.BBS", "LOGS\\VORN*.LOG", store_, console_));
  EXPECT_EQ(console_.captured(), "no filename matching (" +
                                     on_console("NONE.BBS") +
                                     ")\n"
                                     "  using only 0 areas identified in " +
                                     on_console("LOGS\\VORN*.LOG") + "\n");
}

TEST_F(AreasFileTest, AnAreasFileThatCannotBeOpenedIsPassedOver) {
  if (testing::kOnWindows) {
    GTEST_SKIP() << "a name holding '\\' is a directory and a name on Windows";
  }
  write_file("A.BBS", "header\nP ONE\n");
  // Read as a directory "B" and a file "C.BBS", neither of which exists.
  write_file("B\\C.BBS", "header\nP TWO\n");
  write_file("D.BBS", "header\nP THREE a b\n");
  // True because files matched, although one did not open. The count goes from 1 to 2, which shows
  // that the file after the failure was still read.
  EXPECT_TRUE(read_areas_files("*.BBS", "VORN.LOG", store_, console_));
  EXPECT_EQ(console_.captured(),
            "collecting additional areas from A.BBS ... 1 areas\n"
            "cannot open area definition file B\\C.BBS.\n"
            "collecting additional areas from D.BBS ... 2 areas\n");
}

TEST_F(AreasFileTest, NoAreasAtAllEndsTheRun) {
  // No area line in the log, so only the areas file could fill the table.
  write_file("VORN.LOG", "B 01-01-1994 10:00:00\n");
  // A lone header and an empty file come to the same: no line is left to name an area. The count
  // is printed first, then the run ends with status 1.
  for (const char* areas : {"only a header line\n", ""}) {
    write_file("AREAS.BBS", areas);
    testing::RunResult r = run_rendo({"-rz"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              banner() + "reading log file " + on_console("VORN.LOG") +
                  " (22 bytes)\n"
                  "  processing 01-01-1994\n"
                  "collecting additional areas from " +
                  on_console("AREAS.BBS") +
                  " ... 0 areas\n"
                  "\nfurther processing unwise without areas to process!\n");
  }
}

}  // namespace
}  // namespace rendo
