// Inputs that other programs garbled: NUL bytes, binary garbage, lines of
// megabytes, bytes 128-255, tables overflowing, files that are directories
// or vanish, numbers past 32 bits, dates and times of odd shapes. The run
// reads what it can, says what it cannot, and never crashes. The history
// block a run writes (-l) shows exactly what it counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/areas_file.h"
#include "history/history_reader.h"
#include "logread/log_reader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "store/store.h"
#include "testing/log_reading.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using namespace std::string_literals;
using testing::as_kept;
using testing::banner;
using testing::expect_exit;
using testing::file_exists;
using testing::make_dir;
using testing::on_console;
using testing::read_file;
using testing::read_text_output;
using testing::run_rendo;
using testing::RunResult;
using testing::ScopedEnv;
using testing::ScratchDir;
using testing::write_file;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string repeat(const std::string& text, size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

// The block a run writes on 1994-01-01 (UTC), records joined by line ends.
// The block of `records` written on 1 January 1994, with the record of
// VORN.LOG as it stands, counted to `log_day`, unless no log was read
// (nullptr).
std::string block(const std::vector<std::string>& records,
                  const char* log_day = "1993-12-31") {
  std::string out = "\n0,2,1994-01-01,Rendo v1.0\n";
  for (const std::string& r : records) out += r + "\n";
  if (log_day != nullptr) {
    const std::string log = read_file("VORN.LOG");
    out += testing::log_record_for(log, log.size(), log_day,
                                   testing::on_console("VORN.LOG")) +
           "\n";
  }
  return out + "9\n";
}

// `n` fields of ",0".
std::string zeros(int n) { return repeat(",0", n); }

class HostileInputTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  ScopedEnv epoch_{"SOURCE_DATE_EPOCH", "757382400"};  // 1994-01-01
  ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(HostileInputTest, NulEndsTheLineInEveryInput) {
  write_file("IN.DAT",
             "\n0,1,1993-12-01,Rendo v1.0\n"
             "1,12-31-1993,50,60,1\0,2,3\n"
             "3,FIDO.H,4\0,9,9\n"
             "2,1:1/1,1\0,1\n"s);
  write_file("VORN.LOG",
             "Begin 12-31-1993 10:00:00\n"
             "+ E FIDO.A 5 (Sent=7)\0 (Dupes=3)\n"
             "+ E FIDO\0.B 9\n"
             "\0Begin 01-01-1994 10:00:00\n"s);
  write_file("AREAS.BBS",
             "header\n"
             "C:\\A FIDO.A 1:1/1 1:1/2\0 1:1/3\n"
             "\0C:\\C FIDO.C 1:1/1\n"s);
  RunResult r =
      run_rendo({"VORN.LOG", "-iIN.DAT", "-lOUT.DAT", "-rz", "-oREPORT.TXT"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(contains(r.console, "collecting additional areas from " +
                                      on_console("AREAS.BBS") +
                                      " ... 2 areas\n"))
      << r.console;
  EXPECT_EQ(read_text_output("OUT.DAT"),
            block({"1,1993-12-31,50,36000,6,7" + zeros(12),
                   "2,1:1/1,1" + zeros(9), "2,local/unk,5,7" + zeros(8),
                   "3,FIDO.H,4,0,0,0", "3,FIDO.A,5,7,0,5"}));
}

// Deterministic garbage: every byte value but Ctrl-Z, which would end the
// text before the lines that follow it.
std::string garbage(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
    if (c == '\x1a') c = '\x1b';
  }
  return out;
}

TEST_F(HostileInputTest, BinaryGarbageInEveryInputPassesOverIt) {
  write_file("VORN.LOG", "Begin 12-31-1993 10:00:00\n" + garbage(65536, 1) +
                             "\nBegin 12-31-1993 11:00:00\n"
                             "+ E FIDO.MARK 5\n");
  write_file("AREAS.BBS",
             "header\n" + garbage(65536, 2) + "\nC:\\Z FIDO.ZMARK 1:1/1\n");
  write_file("IN.DAT", garbage(65536, 3) + "\n3,FIDO.HMARK,4\n");
  RunResult r =
      run_rendo({"VORN.LOG", "-iIN.DAT", "-lOUT.DAT", "-oREPORT.TXT", "-ra"});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string written = read_text_output("OUT.DAT");
  EXPECT_TRUE(contains(written, "\n3,FIDO.MARK,5,0,0,")) << written;
  EXPECT_TRUE(contains(written, "\n3,FIDO.HMARK,4,0,0,")) << written;
  EXPECT_TRUE(contains(read_file("REPORT.TXT"), "FIDO.ZMARK"));

  // What the run wrote reads back.
  RunResult again = run_rendo({"-iOUT.DAT", "-oAGAIN.TXT", "-ra"});
  EXPECT_EQ(again.status, 0) << again.console;
}

TEST_F(HostileInputTest, LinesOfManyMegabytesInEveryInput) {
  // The log arrives in pieces: the tag's piece has nothing after the tag,
  // the others start with blanks or a number, so none of them counts.
  write_file("VORN.LOG", "Begin 12-31-1993 10:00:00\n+ E FIDO.LONG " +
                             std::string(8 << 20, ' ') + "7\n+ E FIDO.A 3\n");
  // Areas and history lines are read whole, however long.
  write_file("AREAS.BBS", "header\nC:\\W FIDO.WIDE" +
                              repeat(" 1:1/1", 1 << 20) +
                              "\nC:\\N FIDO.NEXT 1:1/1\n");
  const std::string long_tag(4 << 20, 'K');
  write_file("IN.DAT", "3," + long_tag + ",1\n3,FIDO.H,4,0,0" +
                           repeat(",1", 2 << 20) + "\n");
  RunResult r =
      run_rendo({"VORN.LOG", "-iIN.DAT", "-lOUT.DAT", "-rz", "-oREPORT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.console, "collecting additional areas from " +
                                      on_console("AREAS.BBS") +
                                      " ... 5 areas\n"));
  EXPECT_TRUE(read_text_output("OUT.DAT") ==
              block({"1,1993-12-31,36000,36000,3" + zeros(13),
                     "2,local/unk,3" + zeros(9), "3," + long_tag + ",1,0,0,0",
                     "3,FIDO.H,4,0,0,0", "3,FIDO.A,3,0,0,3"}));
}

// A history without its log records, which name each log and its size.
std::string without_log_records(const std::string& history) {
  std::string out;
  size_t start = 0;
  while (start < history.size()) {
    size_t end = history.find('\n', start);
    end = end == std::string::npos ? history.size() : end + 1;
    if (history.compare(start, 2, "4,") != 0) {
      out.append(history, start, end - start);
    }
    start = end;
  }
  return out;
}

// Of a line longer than 2046 characters only the first piece is a line:
// the pieces after it count nothing, whatever they begin with, and so no
// day, packet, bundle or area comes of them. A run over the log with them
// stores exactly what a run without them does.
TEST_F(HostileInputTest, PiecesThatContinueALongLineCountNothing) {
  auto piece = [](const std::string& text) {
    return text + std::string(2046 - text.size(), ' ');
  };
  const std::string before =
      "Begin 12-31-1993 10:00:00 Vorn/386 v2.10 TOSS\n"
      "@ Processing 2C5A1390.PKT S=12970b D=1:234/5 O=1:234/6 (Type 2+)\n";
  const std::string after =
      "+ E FIDO.B 3 (Sent=6) (Dupes=0)\n"
      "End 12-31-1993 10:05:00 (300 sec elapsed)\n";
  // 5000 characters: the echomail line's piece, then a Begin line's and a
  // bundle's, 2046, 2046 and 908 characters.
  std::string line = piece("+ E FIDO.A 2 (Sent=4) (Dupes=1)") +
                     piece("Begin 01-07-1994 10:00:00 Vorn/386 v2.10 TOSS") +
                     "& Unpacking 0000FFFF.MO3 from 1:234/7; 23386b";
  line += std::string(5000 - line.size(), ' ');
  write_file("LONG.LOG", before + line + "\r\n" + after);
  write_file("SHORT.LOG", before + "+ E FIDO.A 2 (Sent=4) (Dupes=1)\n" + after);
  for (const char* log : {"LONG.LOG", "SHORT.LOG"}) {
    RunResult r = run_rendo({log, "-l" + std::string(log) + ".DAT", "-rx"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_FALSE(contains(r.console, "01-07-1994")) << r.console;
  }
  EXPECT_EQ(without_log_records(read_file("LONG.LOG.DAT")),
            without_log_records(read_file("SHORT.LOG.DAT")));
  // All of it counted, its long line too.
  EXPECT_TRUE(
      contains(read_file("LONG.LOG.DAT"),
               "\n4," + std::to_string(read_file("LONG.LOG").size()) + ","));

  // 200 MB of random text in one line, read by the program itself (under
  // valgrind at full speed): 1 MiB of it, written over and over, cut at
  // other places each time, since 2046 does not divide it.
  std::string random(1 << 20, ' ');
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (char& c : random) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(' ' + state % 95);  // blank to '~'
  }
  {
    std::ofstream out("HUGE.LOG", std::ios::binary);
    out << before;
    for (int i = 0; i < 200; ++i) out << random;
    out << "\n" << after;
    ASSERT_TRUE(out.good());
  }
  RunResult r = testing::run_binary({"HUGE.LOG", "-lHUGE.DAT", "-rx"});
  std::filesystem::remove("HUGE.LOG");
  ASSERT_EQ(r.status, 0) << r.console.substr(0, 1000);
  size_t days = 0;
  for (size_t at = r.console.find("processing "); at != std::string::npos;
       at = r.console.find("processing ", at + 1)) {
    ++days;
  }
  EXPECT_EQ(days, 1u) << r.console.substr(0, 1000);
  write_file("PLAIN.LOG", before + after);
  ASSERT_EQ(run_rendo({"PLAIN.LOG", "-lPLAIN.DAT", "-rx"}).status, 0);
  EXPECT_EQ(without_log_records(read_file("HUGE.DAT")),
            without_log_records(read_file("PLAIN.DAT")));
}

// Only ASCII letters change case and fold; every other byte is kept and
// compared as it is.
TEST_F(HostileInputTest, BytesFrom128To255PassUnchanged) {
  write_file("IN.DAT",
             "\n0,1,1993-12-01,Rendo v1.0\n"
             "1,12-31-1993,50,60\n"
             "2,3:\xfe/1,1\n"
             "3,\xe0\xe1,3\n");
  write_file("VORN.LOG",
             // The date word has 11 characters; its first 10 name the day.
             "Begin 12-31-1993\xa0 10:00:00\n"
             "@ x\xff.PKT S=10b D=1:1/1\xe9 O=2:\xc4/1\n"
             "+ E f\xe9"
             "d\xc9ration 5\n"
             "+ E F\xe9"
             "D\xc9RATION 2\n"
             "+ E f\xc9"
             "d\xc9ration 1\n"
             "# Netmail \xb7\xb7\xb7. 2\n"
             "End 12-31-1993 10:05:00 (60 sec \xe9"
             "coul\xe9"
             "es)\n");
  write_file("AREAS.BBS",
             "h\xe9"
             "ader\nC:\\\xe9 f\xe9"
             "d\xc9ration 1:1/1\n");
  RunResult r =
      run_rendo({"VORN.LOG", "-iIN.DAT", "-lOUT.DAT", "-or\xe9port.txt",
                 "-tB\xe9"
                 "b\xe9"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(
      read_text_output("OUT.DAT"),
      block({"1,1993-12-31,50,36300,8,0,0,0,0,10,1,60,1,2,0,0,0,0",
             "2,3:\xfe/1,1" + zeros(9), "2,1:1/1\xe9" + zeros(7) + ",10,0,0",
             "2,2:\xc4/1,8,0,0,0,0,10,1,0,2,0", "3,\xe0\xe1,3,0,0,0",
             "3,F\xe9"
             "D\xc9RATION,7,0,0,7",
             "3,F\xc9"
             "D\xc9RATION,1,0,0,1"}));
  // The report has the name given; bytes 128-255 are not letters to it.
  const std::string report = as_kept("r\xe9port.txt");
  ASSERT_TRUE(file_exists(report));
  EXPECT_TRUE(contains(read_file(report),
                       "B\xe9"
                       "b\xe9"));
}

// One entry more than a table holds ends the run; the log stays, and the
// history is as it was.
TEST_F(HostileInputTest, FullTablesEndTheRunAndKeepTheLogs) {
  auto numbered = [](const char* fmt, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += format(fmt, i);
    return out;
  };
  const std::string day = "Begin 12-31-1993 10:00:00\n";
  struct Case {
    const char* what;
    std::string log, areas, history, message;
  };
  const Case cases[] = {
      {"log areas", day + numbered("+ E A%04d 1\n", 4097), "", "",
       "unable to allocate space for area A4096 (#4096)\n"},
      {"log addresses", day + numbered("@ x.PKT S=1b O=1:1/%d\n", 4097), "", "",
       "unable to allocate space for address 1:1/4096 (#4096)\n"},
      {"log dates", numbered("Begin D%04d 10:00:00\n", 371), "", "",
       "  processing D0369\nunable to allocate space for date D0370 (#370)\n"},
      {"areas file", day, "header\n" + numbered("P A%04d\n", 4097), "",
       "collecting additional areas from " + on_console("AREAS.BBS") +
           " ... "
           "unable to allocate space for area A4096 (#4096)\n"
           "removing this run's block from history file (" +
           on_console("OUT.DAT") + ")\n"},
      {"history areas", day, "", numbered("3,A%04d,1\n", 4097),
       "unable to allocate space for area A4096 (#4096)\n"},
      {"history addresses", day, "", numbered("2,1:1/%d\n", 4097),
       "unable to allocate space for address 1:1/4096 (#4096)\n"},
      {"history dates", day, "", numbered("1,D%04d\n", 371),
       "  processing D0369\nunable to allocate space for date D0370 (#370)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file("VORN.LOG", c.log);
    write_file("AREAS.BBS", c.areas);
    write_file("IN.DAT", c.history);
    RunResult r = run_rendo({"VORN.LOG", "-iIN.DAT", "-lOUT.DAT", "-k", "-rz"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.console, c.message)) << r.console.substr(
        r.console.size() - std::min<size_t>(r.console.size(), 200));
    EXPECT_TRUE(file_exists("VORN.LOG"));
    // Only the areas file comes after the history output; the block it
    // appended is taken back, and the file it made stays empty.
    EXPECT_EQ(file_exists("OUT.DAT"), c.areas.size() > 0);
    if (file_exists("OUT.DAT")) {
      EXPECT_EQ(read_file("OUT.DAT"), "");
    }
  }

  // Exactly full is fine.
  write_file("VORN.LOG", day + numbered("+ E A%04d 1\n", 4096) +
                             numbered("@ x.PKT S=1b O=1:1/%d\n", 4095) +
                             numbered("Begin D%04d 10:00:00\n", 369));
  EXPECT_EQ(run_rendo({"VORN.LOG", "-rx"}).status, 0);
}

TEST_F(HostileInputTest, DirectoriesAreNeverTakenForInputFiles) {
  write_file("VORN.LOG", "Begin 12-31-1993 10:00:00\n+ E FIDO.A 1\n");
  ASSERT_TRUE(make_dir("AREAS.BBS"));
  ASSERT_TRUE(make_dir("DIR.DAT"));
  write_file("FILE.DAT", "1,1994-01-01\n");

  RunResult r = run_rendo({"VORN.LOG", "-rz", "-oREPORT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.console, "no filename matching (" +
                                      on_console("AREAS.BBS") +
                                      ")\n"
                                      "  using only 1 areas identified in " +
                                      on_console("VORN.LOG") + "\n"));

  r = run_rendo({"-iDIR.DAT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + "cannot locate history filename matching (" +
                           on_console("DIR.DAT") + ")\n");

  r = run_rendo({"-i*.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, banner() + "collecting data from history file (" +
                           on_console("FILE.DAT") +
                           ")\n"
                           "  processing 1994-01-01\n");

  ASSERT_TRUE(make_dir("LOGDIR"));
  r = run_rendo({"LOGDIR"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, banner() + "unable to locate file matching (LOGDIR)\n");
}

TEST_F(HostileInputTest, OutputsThatAreDirectoriesFailAndKeepTheLogs) {
  write_file("VORN.LOG", "Begin 12-31-1993 10:00:00\n+ E FIDO.A 1\n");
  ASSERT_TRUE(make_dir("OUT.DAT"));
  ASSERT_TRUE(make_dir("OUT.RPT"));
  write_file("NOTADIR", "");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-lOUT.DAT", "-rx"},
       "Can't open history file (" + on_console("OUT.DAT") + ") for write\n"},
      {{"-oOUT.RPT"}, "cannot open report file (OUT.RPT) for output\n"},
      {{"-mNOTADIR"},
       testing::native_separators("Could not create message in NOTADIR/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"VORN.LOG", "-k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run_rendo(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.console, c.message)) << r.console;
    EXPECT_TRUE(file_exists("VORN.LOG"));
  }
}

// A file found by the search and gone before it is opened: a history or
// areas file is passed over, a log ends the run.
TEST_F(HostileInputTest, FilesThatVanishAfterTheSearch) {
  auto found_then_gone = [](const char* name) {
    write_file(name, "");
    std::vector<FoundFile> found = find_files(name);
    EXPECT_EQ(found.size(), 1u);
    unlink(name);
    return found.empty() ? std::string(name) : found[0].name;
  };
  Console console;
  Store store;
  read_history_file(store, found_then_gone("GONE.DAT"), console);
  read_areas_file(found_then_gone("GONE.BBS"), store, console);
  EXPECT_EQ(console.captured(), "can't open history file (" +
                                    on_console("GONE.DAT") +
                                    ") for read.\n"
                                    "cannot open area definition file " +
                                    on_console("GONE.BBS") + ".\n");

  Console log_console;
  LogParser parser;
  expect_exit(1, [&] {
    read_log_file(found_then_gone("GONE.LOG"), 0, &parser, store, log_console);
  });
  EXPECT_EQ(
      log_console.captured(),
      "cannot open log file (" + on_console("GONE.LOG") + ") for input\n");
}

// Counters wrap modulo 2^32; a '-' negates modulo 2^32; more than 32 bits
// of digits keep only their low 32 bits.
TEST_F(HostileInputTest, NumbersAtAndBeyond4294967295Wrap) {
  write_file("VORN.LOG",
             "Begin 12-31-1993 10:00:00\n"
             "@ x.PKT S=4294967295b D=1:1/1 O=1:1/2\n"
             "@ y.PKT S=4294967297b D=1:1/1 O=1:1/2\n"
             "+ E FIDO.A 4294967295 (Sent=4294967295) (Dupes=4294967295)\n"
             "+ E FIDO.A 18446744073709551618 (Sent=-1) (Dupes=2)\n"
             "& z; 4294967295b\n"
             "& z; 1b\n"
             "# Netmail ....... 4294967295\n"
             "# Netmail ....... 4294967296\n"
             "% PACK: Sent ....... -4294967295\n"
             "* Totals (EMail=4294967296) (Sent=0) (Dupes=0)\n"
             "End 12-31-1993 10:05:00 (4294967295 sec elapsed)\n"
             "* Totals (EMail=1) (Sent=1)\n"
             "End 12-31-1993 10:06:00 (-4294946432 sec elapsed)\n");
  RunResult r = run_rendo({"VORN.LOG", "-lOUT.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(
      r.console, "    unusual execute time of 4294967295 seconds ignored\n"));
  EXPECT_EQ(read_text_output("OUT.DAT"),
            block({"1,1993-12-31,36000,36360,1,4294967294,1,0,2,0,2,20864,2,"
                   "4294967295,1,0,0,20864",
                   "2,1:1/1" + zeros(10),
                   "2,1:1/2,1,4294967294,1,0,0,0,2,0,0,0,FIDO.A,1",
                   "3,FIDO.A,1,4294967294,1,1"}));

  // Every history number at the top of its range, in two blocks.
  const std::string top = "4294967295";
  std::string history_block = "\n0,1,1993-12-01,Rendo v1.0\n1,1994-01-01";
  for (int i = 0; i < 16; ++i) history_block += "," + top;
  history_block += "\n2,1:1/1";
  for (int i = 0; i < 10; ++i) history_block += "," + top;
  history_block +=
      ",FIDO.A," + top + "\n3,FIDO.A," + top + ",4294967296,-1," + top + "\n";
  write_file("IN.DAT", history_block + history_block);
  const std::string twice = "4294967294";
  std::string day = "1,1994-01-01,99999," + top;
  for (int i = 0; i < 14; ++i) day += "," + twice;
  std::string node = "2,1:1/1";
  for (int i = 0; i < 10; ++i) node += "," + twice;
  node += ",FIDO.A," + twice;
  unlink("OUT.DAT");
  r = run_rendo({"-iIN.DAT", "-lOUT.DAT", "-rx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      read_text_output("OUT.DAT"),
      block({day, node, "3,FIDO.A," + twice + ",0," + twice + "," + twice},
            nullptr));
}

// A Begin line's date and time words in odd shapes: the date is cut to 10
// characters and rewritten year-first when it reads as "%d-%d-%d" with a
// first number of at most 12 and the rewrite fits; a time counts when it
// reads as three numbers, wrapping modulo 2^32.
TEST_F(HostileInputTest, DateAndTimeWordsOfOddShapes) {
  struct Case {
    const char* line;
    const char* date;
    uint32_t first, last;
  };
  const Case cases[] = {
      {"Begin 12-31-1993 25:61:61", "1993-12-31", 93721, 93721},
      {"Begin 12-31-1993 1:2", "1993-12-31", 99999, 0},
      {"Begin 12-31-1993 ::", "1993-12-31", 99999, 0},
      {"Begin 12-31-1993 1:2:x", "1993-12-31", 99999, 0},
      {"Begin 12-31-1993 1:2:3:4", "1993-12-31", 3723, 3723},
      {"Begin 12-31-1993 +1:+2:+3", "1993-12-31", 3723, 3723},
      {"Begin 12-31-1993 0:0:99998", "1993-12-31", 99998, 99998},
      {"Begin 12-31-1993 99999:0:0", "1993-12-31", 99999, 359996400},
      {"Begin 12-31-1993 -1:0:0", "1993-12-31", 99999, 4294963696},
      {"Begin 12-31-1993 4294967295:4294967295:4294967295", "1993-12-31", 99999,
       4294963635},
      {"Begin 12-31-1993", "1993-12-31", 99999, 0},
      {"Begin 12-31-93 10:00:00", "  93-12-31", 36000, 36000},
      {"Begin 1-2-3 10:00:00", "   3-01-02", 36000, 36000},
      {"Begin 1-2-3x 10:00:00", "   3-01-02", 36000, 36000},
      {"Begin +1-+2-+3 10:00:00", "   3-01-02", 36000, 36000},
      {"Begin 0-5-1994 10:00:00", "1994-00-05", 36000, 36000},
      {"Begin -1-2-3 10:00:00", "   3--1-02", 36000, 36000},
      {"Begin 1--2-3 10:00:00", "   3-01--2", 36000, 36000},
      {"Begin 13-01-1994 10:00:00", "13-01-1994", 36000, 36000},
      {"Begin 12/31/1993 10:00:00", "12/31/1993", 36000, 36000},
      {"Begin 12-31-1993-and-more 10:00:00", "1993-12-31", 36000, 36000},
      {"Begin 12-31-123456 10:00:00", "1234-12-31", 36000, 36000},
      {"Begin 1-2-123456 10:00:00", "1-2-123456", 36000, 36000},
      {"Begin \xff"
       "1-2-3 10:00:00",
       "\xff"
       "1-2-3",
       36000, 36000},
      {"B", "", 99999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    unlink("OUT.DAT");
    write_file("VORN.LOG", std::string(c.line) + "\n");
    ASSERT_EQ(run_rendo({"VORN.LOG", "-lOUT.DAT", "-rx"}).status, 0);
    EXPECT_EQ(read_text_output("OUT.DAT"),
              block({format("1,%s,%u,%u", c.date, c.first, c.last) + zeros(14)},
                    c.date));
  }
}

}  // namespace
}  // namespace rendo
