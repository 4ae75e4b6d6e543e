#include "logread/log_reader.h"

#include <algorithm>
#include <string_view>

#include "logread/log_parser.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processors.h"

namespace rendo {

namespace {

// More threads than this no longer make reading faster: the merge, on the
// calling thread, is then the limit (on a log of duplicates from many links
// more threads make it slower, as they crowd the duplicate lists out of the
// cache), and each costs about a megabyte for its chunks and tables.
constexpr unsigned kMostThreads = 12;
// From this many processors on, the duplicate lists are added to on a
// thread of their own, and on two from the second: on a log of duplicates
// from many links that is most of the merge's work.
constexpr unsigned kDupeThreadProcessors = 6;
constexpr unsigned kTwoDupeThreadsProcessors = 11;
// With few threads (kFewThreads) the chunks are larger: a chunk of a busy
// log counts most of its areas once each (a first use, a hand-over and a
// merge), and few threads need no small shares of the file to keep busy
// (3 to 6 % faster on one to four processors, 13 % on a log of duplicates
// from many links on four). With more, 512 KiB chunks keep every thread
// busy and the memory of the chunks ahead small.
constexpr uint64_t kFewThreadsChunkBytes = 2 * 1024 * 1024;

void announce(const std::string& shown, uint64_t size, Console& console) {
  console.print("\rreading log file %s (%lld bytes)\n", shown.c_str(),
                static_cast<long long>(size));
}

}  // namespace

void read_logs(const Options& options, int start_day, Store& store,
               Console& console, std::vector<std::string>* logs_read) {
  const std::vector<MatchingPath> found = matching_paths(options.log_name);
  if (found.empty()) {
    if (options.history_in) return;
    console.fail("cannot locate log filename matching (%s)\n",
                 to_lower(options.log_name).c_str());
  }
  LogParser parser;
  parser.day = start_day;
  const uint64_t start = monotonic_ms();
  for (const MatchingPath& file : found) {
    read_log_file(file.path, file.size, &parser, store, console);
    logs_read->push_back(file.path);
  }
  const uint64_t elapsed = monotonic_ms() - start;
  if (options.debug_level > 0) {
    console.print("\rLog read time: %5.1f            \n",
                  static_cast<double>(static_cast<float>(elapsed) * 0.001f));
  }
}

LogReadPlan default_log_read_plan() {
  LogReadPlan plan;
  const unsigned usable = usable_processors();
  // With processors to spare the duplicate lists get threads of their own.
  const unsigned dupes = usable >= kTwoDupeThreadsProcessors ? 2
                         : usable >= kDupeThreadProcessors   ? 1
                                                             : 0;
  plan.dupe_threads = static_cast<int>(dupes);
  plan.threads = static_cast<int>(std::min(usable - dupes, kMostThreads));
  if (static_cast<size_t>(plan.threads) <= kFewThreads) {
    plan.chunk_bytes = kFewThreadsChunkBytes;
  }
  return plan;
}

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console) {
  read_log_file(path, size, parser, store, console, default_log_read_plan());
}

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console, const LogReadPlan& plan) {
  parser->start_file();
  const std::string shown = to_lower(path);
  InputFile file;
  if (!file.open(path)) {
    console.fail("cannot open log file (%s) for input\n", shown.c_str());
  }
  announce(shown, size, console);
  LogProgress progress(size, console);
  ChunkedLogReader reader(plan);
  reader.read(file, size, parser, &progress, store, console);
}

}  // namespace rendo
