// Reading a log in chunks, on any number of threads, must leave exactly
// what counting it piece by piece with parse_log_line leaves: every record
// and counter, the table order, the parser's day, the console output and
// the point of a failure. These tests read the same logs both ways, with
// chunks small enough that their boundaries fall everywhere.
#include "logread/log_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logread/log_event.h"
#include "testing/log_reading.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::describe;
using testing::first_difference;
using testing::LogReading;
using testing::ScratchDir;
using testing::write_file;

// Reads `files` (written to the scratch directory already) one after the
// other into one store: piece by piece through parse_log_line when `plan`
// is null, else as the plan says.
LogReading read_files(const std::vector<std::string>& files,
                      const LogReadPlan* plan, bool seeded,
                      const std::vector<std::string>& ledger = {}) {
  LogReading reading = testing::read_log_files(
      files, plan,
      seeded ? testing::StoreStart::kSeeded : testing::StoreStart::kEmpty,
      ledger);
  EXPECT_TRUE(reading.opened);
  return reading;
}

// What reading costs under wine, where the Windows tests run: every chunk
// that another thread tallies is handed over through a mutex and a
// condition variable, each wait and wake a round trip to the wine server
// (about 50 microseconds), and every chunk is read with a ReadFile of its
// own (about 20). So on Windows chunks smaller than a kilobyte are read on
// one thread, and chunks of one byte only for logs up to 8 KiB: the test
// took a minute there otherwise. The other plans, and every plan on POSIX,
// are the same on both.
constexpr uint64_t kSmallestSharedChunkOnWindows = 1024;
constexpr uint64_t kLargestLogOfByteChunksOnWindows = 8 * 1024;

// Plans whose chunk boundaries fall on many different places of a log of
// `size` bytes; chunks of a few bytes, a chunk a line, only for short logs.
std::vector<LogReadPlan> small_plans(uint64_t size) {
  std::vector<LogReadPlan> plans;
  std::vector<uint64_t> bytes = {997,  2049, 2111, 3001, 2 * kLogPieceMax,
                                 4099, 6007, 65536};
  if (size <= 32 * 1024) bytes.insert(bytes.begin(), {7, 100});
  if (size <= 32 * 1024 &&
      (!testing::kOnWindows || size <= kLargestLogOfByteChunksOnWindows)) {
    bytes.insert(bytes.begin(), 1);
  }
  int i = 0;
  for (uint64_t b : bytes) {
    for (uint64_t overrun : {uint64_t{0}, uint64_t{3000}, uint64_t{1} << 20}) {
      LogReadPlan plan;
      plan.threads = 1 + i++ % 4;
      if (testing::kOnWindows && b < kSmallestSharedChunkOnWindows) {
        plan.threads = 1;
      }
      plan.chunk_bytes = b;
      plan.overrun = overrun;
      // Reads that hold little more than a piece, threads that forget what
      // they have seen now and then, and few chunks ahead.
      if (i % 2 == 0) plan.read_block = kLogPieceMax + 1 + i;
      if (i % 3 == 0) plan.worker_keys = 3;
      if (i % 4 == 1) plan.chunks = 1 + i % 3;
      // Duplicates added on threads of their own (under wine only where
      // chunks are shared anyway).
      plan.dupe_threads = i % 2 == 1 && plan.threads > 1 ? 1 + i % 3 : 0;
      plans.push_back(plan);
    }
  }
  // Threads that see many chunks each and remember everything.
  for (int threads : {1, 2}) {
    LogReadPlan plan;
    plan.threads = threads;
    plan.chunk_bytes = 2111;
    plans.push_back(plan);
  }
  LogReadPlan usual;
  usual.threads = 3;
  plans.push_back(usual);
  usual.dupe_threads = 2;
  plans.push_back(usual);
  // Each plan with each scan of echomail lines this processor runs.
  std::vector<LogReadPlan> all;
  for (ScanPath scan : {ScanPath::kScalar, ScanPath::kSse2, ScanPath::kAvx2}) {
    if (!scan_path_runs(scan)) continue;
    for (LogReadPlan plan : plans) {
      plan.scan = scan;
      all.push_back(plan);
    }
  }
  return all;
}

// Reads the files piece by piece and with every plan and expects the same.
void expect_same_reading(const std::vector<std::string>& files,
                         const std::string& what, bool seeded = false,
                         const std::vector<std::string>& ledger = {}) {
  const LogReading alone = read_files(files, nullptr, seeded, ledger);
  uint64_t size = 0;
  for (const std::string& file : files) size += testing::read_file(file).size();
  for (const LogReadPlan& plan : small_plans(size)) {
    const LogReading split = read_files(files, &plan, seeded, ledger);
    EXPECT_EQ(split.status, alone.status) << what << ", " << describe(plan);
    std::string diff = first_difference(alone.console, split.console);
    EXPECT_EQ(diff, "") << what << ", " << describe(plan) << ": console";
    diff = first_difference(alone.store, split.store);
    EXPECT_EQ(diff, "") << what << ", " << describe(plan) << ": store";
    if (::testing::Test::HasFailure()) return;
  }
}

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  uint64_t next() {  // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

 private:
  uint64_t state_;
};

const char* const kAreas[] = {
    "FIDO.GENERAL", "fido.general", "Fido.Sysop", "A", "NET_CHAT", "C_ECHO",
    "LINUX.HELP", "x\x80y", "LOCAL/UNK", "AREA2", "AREA3", "AREA4", "Z1_ASM",
    "TECH_UNIX", "DOS.MUSIC",
    // One area in three cases; tags about the lengths a scan takes in
    // words.
    "fido.GENERAL", "ABCDEFGH", "ABCDEFGHIJKLMNO", "abcdefghijklmnop",
    "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq"};
const char* const kNodes[] = {"1:234/5",   "2:2/2",     "local/unk",
                              "Local/unk", "LOCAL/UNK", "3:3/3.1",
                              "9:9/9",     "1:1/1",     "4:100/78"};
const char* const kDates[] = {"01-01-1994", "01-02-1994", "1994-01-03",
                              "12-31-1993", "13-01-1994", "01-01-19945678",
                              "",           "x"};
const char* const kTimes[] = {"10:00:00", "23:59:59", "00:00:05", "25:00:00",
                              "x",        "1:2",      "-1:0:0",   "0:0:0"};

const std::string kOddLines[] = {"",
                                 "   ",
                                 std::string("\0abc", 4),
                                 std::string("+ E NUL\0AREA 5", 14),
                                 "Elapsed 01-01-1994 11:00:00 (7 sec)",
                                 "Begin 01-05-1994 00:00:00",
                                 "b 01-01-1994",
                                 "e 01-01-1994",
                                 ": Unpacking mail"};

// One line without its line end, of any kind the grammar knows, in forms
// that count and forms that only nearly do.
std::string random_line(Random& r) {
  const std::string area = r.pick(kAreas);
  const std::string node = r.pick(kNodes);
  const std::string n = std::to_string(r.between(0, 60));
  const std::string sent = std::to_string(r.between(0, 30));
  const std::string dupes = std::to_string(r.chance(60) ? 0 : r.between(1, 5));
  switch (r.between(0, 30)) {
    case 0:
      return "+ E " + area + " # " + n;
    case 1:
      return "+  E  " + area + " ..... " + n + "  (Sent= " + sent +
             ")   (Dupes=" + dupes + ")";
    case 2:
      return "+ e " + area + " " + n;
    case 3:
      return "+ E " + area + " .....";
    case 4:
      return "+ Echo " + area + " .. " + n + " (Sent=" + sent +
             ")(Dupes=" + dupes + ")";
    case 5:
      return "  + E " + area + " ... -" + n + " (Sent=+" + sent +
             ") (Dupes=" + dupes + ")";
    case 6:
      return "+ E " + area + " ... 99999999999 (Sent=" + sent +
             ") (Dupes=" + dupes + ")";
    case 7:
      return "@ Processing 2C5A005D.PKT S=" + n + "b D=" + node +
             " O=" + r.pick(kNodes) + " (Type 2+)";
    case 8:
      return "@ 00000001.PKT S=" + n + "b O=" + node;
    case 9:
      return r.pick({"@ 1.PKT S=xb D=1:1/1 O=2:2/2", "@ 1.PKT", "@ x.PKT S=5",
                     "@ 1.PKT  S=7b D= O=1:1/1", "@ 1.PKT S=3b D=1:1/1 O="});
    case 10:
      return r.pick({"& Unpacking x.MO5 from 1:1/1; 60416b", "& nothing",
                     "&;5b", "& a ;  7b"});
    case 11:
      return r.pick({"# Netmail ........ 3", "# Mail addressed ... 2",
                     "# netmail . x", "% PACK: Sent ...... 4",
                     "% pack: sent . 1", "% PACK: Recv . 4"});
    case 12:
      return "* Totals (EMail=" + std::to_string(r.between(0, 2)) +
             ") (Sent=" + std::to_string(r.between(0, 2)) +
             ") (Dupes=" + std::to_string(r.between(0, 2)) + ")";
    case 13:
      return r.pick({"* Totals (EMail=0) (Sent=5)", "* Summary (EMail=9)",
                     "* Totals (EMail=x)", "*"});
    case 14:
      return std::string("B ") + r.pick(kDates) + " " + r.pick(kTimes) +
             " Vorn";
    case 15:
      return std::string("E ") + r.pick(kDates) + " " + r.pick(kTimes) + " (" +
             r.pick({"5", "300", "20864", "20865", "99999", "0", "x"}) +
             " sec)";
    case 16:
      return std::string(r.between(2040, 2050), 'x');
    case 17:
      // An echomail line just short of a piece, or whose numbers stand
      // beyond the first piece.
      return "+ E LONG " + std::string(r.between(2008, 2060), '.') + " " + n +
             " (Sent=1) (Dupes=" + dupes + ")";
    case 18:
      return std::string(r.between(4080, 4100), 'y');
    case 19:
      return r.pick(kOddLines);
    case 20: {
      // Numbers of every width around eight digits, and beyond 2^32.
      const char* const kNumbers[] = {"0",          "7",          "1234",
                                      "12345",      "123456",     "1234567",
                                      "12345678",   "123456789",  "4294967295",
                                      "4294967296", "00000000012"};
      return "+ E " + area + " ... " + r.pick(kNumbers) +
             " (Sent=" + r.pick(kNumbers) + ") (Dupes=" + r.pick(kNumbers) +
             ")";
    }
    case 21:
      // Tags about as long as the quickest scan takes, and more after
      // the last count.
      return "+ E " + std::string(r.between(55, 58), 'T') + " .. " + n +
             " (Sent=" + sent + ") (Dupes=" + dupes + ")" +
             r.pick({"", " ", ")", " x", "\t"});
    default:
      return "+ E " + area + " ........ " + n + " (Sent=" + sent +
             ") (Dupes=" + dupes + ")";
  }
}

const char* const kLineEnds[] = {"\n", "\r\n",   "\r\n", "\r\n",
                                 "\n", "\r\r\n", "\n\r"};

// A log of `lines` lines: runs of Begin, packets, echomail, totals and End
// lines as Vorn writes them, strewn with every other kind of line.
std::string generated_log(uint64_t seed, int lines) {
  Random r(seed);
  std::string log;
  // Some logs start in the middle of a run, before any Begin line.
  int begin_after = r.chance(50) ? r.between(0, 40) : 0;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    if (i == begin_after) {
      line = "Begin " + std::string(r.pick(kDates)) + " 10:00:00 TOSS";
    } else if (i % 97 == 96) {
      line = "* Totals (EMail=3) (Sent=" + std::to_string(i % 2) + ")";
    } else if (i % 97 == 0) {
      line = "End " + std::string(r.pick(kDates)) + " 10:05:00 (" +
             std::to_string(r.between(0, 400)) + " sec)";
    } else {
      line = random_line(r);
    }
    log += line;
    log += r.pick(kLineEnds);
  }
  if (r.chance(30)) log.resize(log.size() - r.between(1, 2));
  return log;
}

// `log` with random bytes replaced, inserted, removed or repeated.
std::string mutated(std::string log, uint64_t seed) {
  Random r(seed);
  const char kBytes[] = {'\n', '\r', '\0', '\x1a', ' ', '\t', '+', 'E', '@',
                         'B',  '*',  '#',  '%',    '.', '7',  '=', '(', ';'};
  const int changes = r.between(1, 40);
  for (int i = 0; i < changes && !log.empty(); ++i) {
    const size_t at = r.next() % log.size();
    switch (r.between(0, 3)) {
      case 0:
        log[at] = r.pick(kBytes);
        break;
      case 1:
        log.insert(at, 1, r.pick(kBytes));
        break;
      case 2:
        log.erase(at, r.between(1, 30));
        break;
      default:
        log.insert(at, log.substr(r.next() % log.size(), r.between(1, 3000)));
        break;
    }
  }
  return log;
}

TEST(ChunkedReadingTest, ExampleLogReadsTheSame) {
  const std::string example =
      testing::read_file(std::string(RENDO_SOURCE_DIR) + "/examples/VORN1.LOG");
  ASSERT_FALSE(example.empty());
  ScratchDir dir;
  write_file("VORN.LOG", example);
  expect_same_reading({"VORN.LOG"}, "examples/VORN1.LOG");
  // Many copies, so that chunks of the usual size see several workers.
  std::string large;
  while (large.size() < 700 * 1024) large += example;
  write_file("LARGE.LOG", large);
  expect_same_reading({"LARGE.LOG"}, "examples/VORN1.LOG repeated");
}

TEST(ChunkedReadingTest, SmallLogsOfTheGrammarReadTheSame) {
  std::vector<std::string> logs = {
      "",
      "\n",
      "\x1a",
      "B 01-01-1994 10:00:00\r\n+ E FIDO.GENERAL 1\r\n\x1a+ E AFTER 5\r\n",
      "+ E BEFORE.ANY.DAY 5 (Sent=1) (Dupes=1)\n@ 1.PKT S=5b O=1:1/1\n"
      "B 01-01-1994 10:00:00\n+ E AREA 1\n",
      "B 01-01-1994 10:00:00\n@ 1.PKT S=7b D=1:1/1 O=2:2/2\n"
      "+ E AREA 3 (Sent=1) (Dupes=2)\n* Totals (EMail=3) (Sent=1)\n"
      "E 01-01-1994 10:10:00 (20865 sec)\nE 01-01-1994 10:11:00 (20864 sec)",
      "B 01-01-1994 10:00:00\n+ E " + std::string(5000, 'T') + " 2\n",
      "B 01-01-1994 10:00:00\r" + std::string(3000, '\r') + "\n",
  };
  // Areas first met in chunks without duplicates, whose duplicates come
  // chunks later, from two origins.
  std::string late = "B 01-01-1994 10:00:00\n";
  for (int i = 0; i < 400; ++i) late += "+ E AREA" + std::to_string(i) + " 1\n";
  for (int i = 399; i >= 0; --i) {
    if (i % 50 == 0)
      late += "@ 1.PKT S=1b O=" + std::to_string(i % 3) + ":1/1\n";
    late += "+ E AREA" + std::to_string(i) + " 1 (Sent=0) (Dupes=1)\n";
  }
  logs.push_back(late);
  for (size_t i = 0; i < logs.size(); ++i) {
    ScratchDir dir;
    write_file("VORN.LOG", logs[i]);
    expect_same_reading({"VORN.LOG"}, "log " + std::to_string(i));
    expect_same_reading({"VORN.LOG"}, "seeded log " + std::to_string(i), true);
  }
}

TEST(ChunkedReadingTest, LongLinesAroundEveryChunkSize) {
  // Lines of one piece, of one piece and a line feed, of two pieces, with
  // and without a carriage return, one after the other, so that every
  // chunk size above cuts them somewhere else.
  std::string log = "B 01-01-1994 10:00:00\n";
  for (int len = 2040; len < 2052; ++len) {
    for (const char* end : {"\n", "\r\n"}) {
      log += "+ E " + std::string(len, 'L') + " 1 (Sent=0) (Dupes=1)" + end;
      log += std::string(len, '.') + end;
      log += std::string(2 * len, 'w') + end;
    }
  }
  // Lines whose later pieces read like lines that count: they are no
  // lines, and count nothing (the echomail one also fits the quick scan
  // of a whole line).
  for (size_t len : {kLogPieceMax - 1, kLogPieceMax, 2 * kLogPieceMax}) {
    for (const char* rest : {"+ E CONT ..... 5 (Sent=1) (Dupes=1)",
                             "+ E cont 5 (Sent=1) (Dupes=1) (more)",
                             "End 01-02-1994 11:00:00 (60 sec elapsed)",
                             "& Unpacking 0000FFFF.MO3 from 1:1/1; 23386b",
                             "@ Processing 1.PKT S=5b D=1:1/2 O=1:1/1"}) {
      for (const char* end : {"\n", "\r\n"}) {
        log += std::string(len, 'x') + rest + end;
        log += "+ E AFTER 1 (Sent=0) (Dupes=0)\n";
      }
    }
  }
  // A line of no line feed at all, longer than any chunk.
  log += std::string(30000, 'z');
  ScratchDir dir;
  write_file("VORN.LOG", log);
  expect_same_reading({"VORN.LOG"}, "long lines");
}

TEST(ChunkedReadingTest, GeneratedLogsReadTheSame) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    ScratchDir dir;
    write_file("VORN.LOG", generated_log(seed, 600));
    expect_same_reading({"VORN.LOG"}, "seed " + std::to_string(seed),
                        seed % 3 == 0);
    // Short enough for chunks of a line each.
    write_file("SHORT.LOG", generated_log(seed + 50, 60));
    expect_same_reading({"SHORT.LOG"}, "short seed " + std::to_string(seed),
                        seed % 2 == 0);
    if (HasFailure()) return;
  }
}

TEST(ChunkedReadingTest, MutatedLogsReadTheSame) {
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    ScratchDir dir;
    write_file("VORN.LOG", mutated(generated_log(seed + 100, 400), seed));
    expect_same_reading({"VORN.LOG"}, "mutation " + std::to_string(seed),
                        seed % 4 == 0);
    if (HasFailure()) return;
  }
}

// Echomail lines whose line end, counts and marks fall on every byte of
// the 64-byte window the vector scans classify, and past it: lines of 1 to
// 200 bytes, tags of 1 to 80 bytes, counts of 1 to 20 digits, LF and CR LF,
// a NUL inside some lines and a Ctrl-Z inside the last.
std::string window_log(uint64_t seed) {
  Random r(seed);
  std::string log = "Begin 01-01-1994 10:00:00 TOSS\r\n";
  log += "@ Processing 1.PKT S=5b D=1:234/5 O=2:2/2 (Type 2+)\r\n";
  const std::string full = "+ E FIDO.GENERAL ........ 12 (Sent=24) (Dupes=1)";
  auto digits = [&r](int most) {
    std::string d;
    const int n = r.between(1, most);
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + r.between(0, 9));
    return d;
  };
  for (int i = 0; i < 600; ++i) {
    std::string line;
    if (i % 50 < 40) {
      // Tags of kAreas and of every length up to 80, a few of them often.
      std::string tag = r.pick(kAreas);
      if (r.chance(40)) {
        tag = std::string(r.between(1, 80), static_cast<char>('A' + i % 5));
      }
      line = "+ E " + tag + " " + std::string(r.between(0, 120), '.') +
             (r.chance(80) ? " " : "") + digits(r.chance(90) ? 4 : 20) +
             " (Sent=" + digits(r.chance(90) ? 4 : 20) + ") (Dupes=" +
             (r.chance(70) ? std::string("0") : digits(r.chance(90) ? 3 : 20)) +
             ")";
    } else {
      // Vorn's line cut short, of 1 to 47 bytes.
      line = full.substr(0, static_cast<size_t>(r.between(1, 47)));
    }
    if (r.chance(3)) line[r.next() % line.size()] = '\0';
    log += line;
    log += r.chance(50) ? "\n" : "\r\n";
  }
  log += full;
  log.insert(log.size() - static_cast<size_t>(r.between(1, 20)), 1, '\x1a');
  log += "\r\n+ E AFTER.CTRL.Z 5 (Sent=5) (Dupes=0)\r\n";
  return log;
}

TEST(ChunkedReadingTest, LinesAcrossTheScanWindowReadTheSame) {
  ScratchDir dir;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    write_file("WINDOW.LOG", window_log(seed));
    expect_same_reading({"WINDOW.LOG"}, "window log " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
}

// A log that a history counted a part of is read on from where that part
// ended, wherever that is, a line's middle too; until a line names a day
// its lines count into the part's day, had where the first of them counts.
TEST(ChunkedReadingTest, LogsReadOnFromACountedPartReadTheSame) {
  // Days that no line of these logs names: each is new when it is had.
  const char* const days[] = {"1994-02-01", "", "1994-02-02", "carried"};
  int carried = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    Random r(seed + 500);
    std::string log = generated_log(seed + 300, 500);
    if (seed % 3 == 0) log = mutated(log, seed);
    // Mostly at a line's end, as a tosser appends.
    size_t cut = r.next() % (log.size() + 1);
    if (seed % 4 != 1) {
      const size_t end = log.find('\n', cut);
      cut = end == std::string::npos ? log.size() : end + 1;
    }
    const std::string day = days[seed % 4];
    ScratchDir dir;
    write_file("VORN.LOG", log);
    const std::vector<std::string> ledger = {
        testing::log_record_for(log, cut, day, "vorn.log")};
    const std::string what = "seed " + std::to_string(seed) + " from byte " +
                             std::to_string(cut) + " of day " + day;
    const LogReading alone = read_files({"VORN.LOG"}, nullptr, false, ledger);
    EXPECT_NE(alone.console.find(cut == log.size() || cut == 0
                                     ? "vorn.log"
                                     : "from byte " + std::to_string(cut)),
              std::string::npos)
        << what << "\n"
        << alone.console;
    if (!day.empty() &&
        alone.console.find("  processing " + day + "\n") != std::string::npos) {
      ++carried;
    }
    expect_same_reading({"VORN.LOG"}, what, seed % 2 == 0, ledger);
    // The next file, read whole, goes on in the day the first left.
    write_file("NEXT.LOG", "+ E FIDO.NEXT 2\n" + generated_log(seed, 50));
    expect_same_reading({"VORN.LOG", "NEXT.LOG"}, what + ", two files",
                        seed % 2 == 1, ledger);
    if (HasFailure()) return;
  }
  EXPECT_GT(carried, 0) << "no log had a carried day";
}

// The carried day is had where the first line that counts into it
// stands, after the progress lines of the lines before, and only then.
TEST(ChunkedReadingTest, CarriedDayComesWithItsFirstCountingLine) {
  ScratchDir dir;
  const std::string counted = "B 01-01-1994 10:00:00\n+ E FIDO.A 1\n";
  std::string chatter;
  for (int i = 0; i < 500; ++i) chatter += ": line " + std::to_string(i) + "\n";
  const std::string logs[] = {
      counted + chatter + "& x; 5b\n" + chatter + "B 01-02-1994 10:00:00\n",
      counted + chatter + "+ E FIDO.B 2\n" + chatter,
      counted + chatter + "B 01-02-1994 10:00:00\n+ E FIDO.B 2\n",
  };
  for (const std::string& log : logs) {
    write_file("VORN.LOG", log);
    const std::vector<std::string> ledger = {
        testing::log_record_for(log, counted.size(), "1994-02-01", "vorn.log")};
    const LogReading alone = read_files({"VORN.LOG"}, nullptr, false, ledger);
    const size_t progress = alone.console.find("bytes (");
    const size_t day = alone.console.find("processing 1994-02-01");
    ASSERT_NE(progress, std::string::npos) << alone.console;
    if (&log == &logs[2]) {
      EXPECT_EQ(day, std::string::npos) << alone.console;
    } else {
      EXPECT_LT(progress, day) << alone.console;
    }
    expect_same_reading({"VORN.LOG"}, "after chatter", false, ledger);
  }
}

// A line that would count into a carried day needs room for it in the date
// table: both ways stop at the same line. The first file takes the room
// that is left.
TEST(ChunkedReadingTest, CarriedDayInAFullDateTableFailsTheSame) {
  ScratchDir dir;
  std::string days;
  for (int i = 1; i <= testing::kRoomLeft; ++i) {
    days += "B 01-0" + std::to_string(i) + "-1994 10:00:00\n";
  }
  write_file("DAYS.LOG", days);
  const std::string counted = "B 01-01-1994 10:00:00\n+ E FIDO.A 1\n";
  const std::string log = counted + "; chatter\n+ E FIDO.B 2\n";
  write_file("VORN.LOG", log);
  const std::vector<std::string> ledger = {
      testing::log_record_for(log, counted.size(), "1994-02-01", "vorn.log")};
  for (testing::StoreStart start :
       {testing::StoreStart::kDatesNearlyFull, testing::StoreStart::kEmpty}) {
    const std::vector<std::string> files = {"DAYS.LOG", "VORN.LOG"};
    const LogReading alone =
        testing::read_log_files(files, nullptr, start, ledger);
    const bool full = start != testing::StoreStart::kEmpty;
    EXPECT_EQ(alone.status, full ? 1 : 0) << alone.console;
    EXPECT_EQ(
        alone.console.find("unable to allocate space for date 1994-02-01") !=
            std::string::npos,
        full)
        << alone.console;
    for (const LogReadPlan& plan : small_plans(log.size())) {
      const LogReading split =
          testing::read_log_files(files, &plan, start, ledger);
      EXPECT_EQ(split.status, alone.status) << describe(plan);
      EXPECT_EQ(first_difference(alone.console, split.console), "")
          << describe(plan);
      EXPECT_EQ(first_difference(alone.store, split.store), "")
          << describe(plan);
    }
  }
}

TEST(ChunkedReadingTest, SeveralFilesCarryTheDayNotTheState) {
  ScratchDir dir;
  write_file("A.LOG",
             generated_log(7, 300) +
                 "@ 1.PKT S=5b O=3:3/3\n* Totals (EMail=1) (Sent=0)\n");
  write_file("B.LOG", "+ E FIDO.GENERAL 2\nE 01-01-1994 11:00:00 (40 sec)\n" +
                          generated_log(8, 300));
  expect_same_reading({"A.LOG", "B.LOG"}, "two files");
}

// Logs that overflow a table: both ways stop at the same line with the
// same message, and the workers are stopped.
// Duplicates from many links in many areas: the duplicate threads get
// shares of thousands of additions, handed over while reading goes on.
TEST(ChunkedReadingTest, ManyDuplicatePairsReadTheSame) {
  Random r(7);
  std::string log = "Begin 01-01-1994 10:00:00 TOSS\n";
  for (int packet = 0; packet < 500; ++packet) {
    log += "@ " + std::to_string(packet) +
           ".PKT S=100b O=1:" + std::to_string(r.between(1, 300)) + "/1\n";
    for (int i = 0; i < 30; ++i) {
      log += "+ E AREA" + std::to_string(r.between(1, 400)) +
             " 3 (Sent=1) (Dupes=" + std::to_string(r.between(0, 3)) + ")\n";
    }
  }
  log += "End 01-01-1994 10:05:00 (300 sec)\n";
  ScratchDir dir;
  write_file("VORN.LOG", log);
  expect_same_reading({"VORN.LOG"}, "duplicates");
}

TEST(ChunkedReadingTest, FullTablesFailAtTheSameLine) {
  std::string areas = "B 01-01-1994 10:00:00\n";
  for (int i = 0; i < 4200; ++i) {
    areas += "+ E AREA" + std::to_string(i) + " 1\n";
    if (i % 1000 == 999)
      areas += "B 01-0" + std::to_string(i / 1000 + 2) + "-1994 10:00:00\n";
  }
  std::string nodes = "B 01-01-1994 10:00:00\n";
  for (int i = 0; i < 4200; ++i) {
    nodes += "@ 1.PKT S=1b D=1:1/" + std::to_string(i) + " O=2:2/" +
             std::to_string(i) + "\n";
  }
  std::string dates;
  for (int i = 0; i < 400; ++i) {
    dates += "B D" + std::to_string(i) + " 10:00:00\nE D" + std::to_string(i) +
             " 10:00:00 (30000 sec)\n";
  }
  const std::string logs[] = {areas, nodes, dates};
  for (const std::string& log : logs) {
    ScratchDir dir;
    write_file("VORN.LOG", log);
    const LogReading alone = read_files({"VORN.LOG"}, nullptr, false);
    ASSERT_EQ(alone.status, 1);
    expect_same_reading({"VORN.LOG"}, "full table");
  }
}

}  // namespace
}  // namespace rendo
