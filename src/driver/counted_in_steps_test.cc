// A log counted in steps adds up to what counting it once does: read
// again after more lines were appended, as a tosser appends them, and read
// again after a run that was killed at any moment. Large logs come from
// the benchmark's log generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/history_reader.h"
#include "platform/console.h"
#include "testing/history_totals.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

using testing::file_exists;
using testing::history_totals;
using testing::history_totals_without_origins;
using testing::read_file;
using testing::run_binary;
using testing::run_rendo;
using testing::RunResult;
using testing::ScratchDir;
using testing::write_file;

// A log of `mb` megabytes from the generator, with `areas` areas, `links`
// links and `days` days; the same for the same arguments.
std::string generated_log(const std::string& profile, const std::string& mb,
                          int areas, int links, int days) {
  const std::string path = "generated.log";
  const RunResult r = testing::run_command(
      RENDO_LOGGEN, {"--profile=" + profile, path, mb, std::to_string(areas),
                     std::to_string(links), std::to_string(days)});
  EXPECT_EQ(r.status, 0) << r.console;
  std::string log = read_file(path);
  std::remove(path.c_str());
  return log;
}

// Where each line of `log` ends: the places a tosser stops between two
// appends.
std::vector<size_t> line_ends(const std::string& log) {
  std::vector<size_t> ends;
  for (size_t at = log.find('\n'); at != std::string::npos;
       at = log.find('\n', at + 1)) {
    ends.push_back(at + 1);
  }
  return ends;
}

// The history of counting `log` once.
struct CountedOnce {
  std::string totals, without_origins;
};
CountedOnce count_once(const std::string& log) {
  ScratchDir dir;
  write_file("VORN.LOG", log);
  const RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
  EXPECT_EQ(r.status, 0) << r.console;
  return {history_totals("H.DAT"), history_totals_without_origins("H.DAT")};
}

// Counted in two steps, the first part and then the whole log, the
// history adds up to counting it once. The second step knows nothing of
// the packet origin and the kind of run that the first part left: a cut
// inside a run changes only the figures that hang on them, and a cut
// where a run begins changes nothing at all.
TEST(CountedInStepsTest, LogCountedInTwoStepsAddsUpAsCountedOnce) {
  const struct {
    const char* profile;
    const char* mb;
    int areas, links, days;
  } logs[] = {
      {"hub", "0.15", 80, 20, 5},
      {"dupes", "0.4", 60, 15, 3},
      {"mixed", "0.15", 100, 30, 6},
  };
  constexpr int kCuts = 24;
  constexpr int kRunCuts = 6;
  for (const auto& shape : logs) {
    SCOPED_TRACE(shape.profile);
    std::string log;
    {
      ScratchDir dir;
      log = generated_log(shape.profile, shape.mb, shape.areas, shape.links,
                          shape.days);
    }
    ASSERT_GT(log.size(), 50000u);
    const CountedOnce once = count_once(log);
    const std::vector<size_t> ends = line_ends(log);
    std::vector<size_t> runs;
    for (size_t at = log.find("\nBegin "); at != std::string::npos;
         at = log.find("\nBegin ", at + 1)) {
      runs.push_back(at + 1);
    }
    ASSERT_GT(runs.size(), static_cast<size_t>(kRunCuts));
    std::vector<std::pair<size_t, bool>> cuts;  // where, at a run's start
    for (int i = 0; i < kCuts; ++i) {
      // Line ends spread over the log, from its first line to its last.
      cuts.push_back({ends[(ends.size() - 2) * i / (kCuts - 1)], false});
    }
    for (int i = 0; i < kRunCuts; ++i) {
      cuts.push_back({runs[1 + (runs.size() - 2) * i / (kRunCuts - 1)], true});
    }
    for (const auto& [cut, at_run] : cuts) {
      SCOPED_TRACE(::testing::Message() << "cut at byte " << cut);
      ScratchDir dir;
      write_file("VORN.LOG", log.substr(0, cut));
      RunResult r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
      ASSERT_EQ(r.status, 0) << r.console;
      write_file("VORN.LOG", log);
      r = run_rendo({"VORN.LOG", "-lH.DAT", "-rx"});
      ASSERT_EQ(r.status, 0) << r.console;
      ASSERT_NE(r.console.find("from byte " + std::to_string(cut) + " on\n"),
                std::string::npos)
          << r.console;
      EXPECT_EQ(history_totals_without_origins("H.DAT"), once.without_origins);
      if (at_run) {
        EXPECT_EQ(history_totals("H.DAT"), once.totals);
      }
      if (HasFailure()) return;
    }
  }
}

// Where a killed run stopped, as what it left tells.
enum class Stopped {
  kBeforeTheBlock,  // no block appended yet
  kInTheBlock,      // the block cut short
  kBeforeDeleting,  // the block stored, the log there
  kAfterDeleting,   // the log deleted
  kAtTheEnd,        // the run ended before the signal came
};
const char* const kStoppedNames[] = {
    "before its block was appended", "while appending its block",
    "after its block, before the log was deleted", "after the log was deleted",
    "not at all: the run was done"};

Stopped stopped(bool killed) {
  if (!killed) return Stopped::kAtTheEnd;
  const std::string history =
      file_exists("H.DAT") ? read_file("H.DAT") : std::string();
  if (history.empty()) return Stopped::kBeforeTheBlock;
  if (history.size() < 2 ||
      history.compare(history.size() - 2, 2, "9\n") != 0) {
    return Stopped::kInTheBlock;
  }
  return file_exists("VORN.LOG") ? Stopped::kBeforeDeleting
                                 : Stopped::kAfterDeleting;
}

// `rendo LOG -lH.DAT -k` killed with SIGKILL at a random moment of its run
// (as a power failure would stop it, but for what the kernel had written),
// then run once more: the history adds up to one run over the log, and the
// log is gone, with more lines appended to it between the two runs too.
// RENDO_KILL_TRIALS sets the number of trials (24 by default).
TEST(CountedInStepsTest, RunKilledAtAnyMomentCountsTheLogOnce) {
  if (!testing::kHasSignals) GTEST_SKIP() << "needs POSIX signals";
  int trials = 24;
  if (const char* n = std::getenv("RENDO_KILL_TRIALS")) trials = std::atoi(n);
  std::string log, more;
  {
    ScratchDir dir;
    log = generated_log("hub", "16", 600, 150, 30);
    // Another log's lines, so that a file of them alone, once the first
    // was deleted, is not the log counted before.
    more = generated_log("mixed", "0.5", 600, 150, 2);
  }
  const std::vector<std::string> args = {"VORN.LOG", "-lH.DAT", "-k"};
  std::string once, appended;
  auto elapsed = std::chrono::steady_clock::duration::zero();
  {
    ScratchDir dir;
    write_file("VORN.LOG", log);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_binary(args).status, 0);
    elapsed = std::chrono::steady_clock::now() - start;
    once = history_totals("H.DAT");
    std::remove("H.DAT");
    write_file("VORN.LOG", log + more);
    ASSERT_EQ(run_binary(args).status, 0);
    appended = history_totals("H.DAT");
  }
  const int64_t span =
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() +
      1;
  uint64_t random = 1994;
  std::map<Stopped, int> counts;
  for (int trial = 0; trial < trials; ++trial) {
    random = random * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t after = static_cast<int64_t>((random >> 33) % span);
    const bool append = trial % 2 == 1;
    SCOPED_TRACE(::testing::Message()
                 << "trial " << trial << ", killed after " << after << " us"
                 << (append ? ", lines appended" : ""));
    ScratchDir dir;
    write_file("VORN.LOG", log);
    Stopped where;
    {
      testing::BackgroundRun run(args, "console.out", false);
      ASSERT_TRUE(run.started());
      std::this_thread::sleep_for(std::chrono::microseconds(after));
      run.send(testing::Signal::kKill);
      int status;
      const std::optional<testing::Signal> signal = run.wait(&status);
      where = stopped(signal.has_value());
      if (!signal) {
        EXPECT_EQ(status, 0);
      }
    }
    ++counts[where];
    if (append) {
      write_file("VORN.LOG",
                 (file_exists("VORN.LOG") ? read_file("VORN.LOG") : "") + more);
    }
    const bool log_left = file_exists("VORN.LOG");
    const RunResult next = run_binary(args);
    // With no log left a run without -i fails for want of one.
    EXPECT_EQ(next.status, log_left ? 0 : 1) << next.console;
    EXPECT_FALSE(file_exists("VORN.LOG"));
    Console console;
    EXPECT_EQ(cut_short_block_start("H.DAT", console), UINT64_MAX);
    EXPECT_EQ(history_totals("H.DAT"), append ? appended : once)
        << kStoppedNames[static_cast<int>(where)];
    if (HasFailure()) return;
  }
  std::string summary = std::to_string(trials) + " runs killed within " +
                        std::to_string(span) + " us:";
  for (const auto& [where, n] : counts) {
    summary += format(" %d %s;", n, kStoppedNames[static_cast<int>(where)]);
  }
  RecordProperty("stopped", summary);
  std::printf("%s\n", summary.c_str());
}

}  // namespace
}  // namespace rendo
