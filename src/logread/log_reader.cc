#include "logread/log_reader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "logread/log_parser.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "platform/text_mode.h"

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

// A line that follows a progress line returns over it on a terminal.
const char* over_progress(const Console& console) {
  return console.terminal() ? "\r" : "";
}

// Whether a byte other than Ctrl-Z follows the Ctrl-Z at `mark`; when none
// does, *file_end is where the file ends.
bool goes_on_after(const InputFile& file, uint64_t mark, uint64_t* file_end) {
  std::vector<char> block(64 * 1024);
  for (uint64_t at = mark + 1;;) {
    const size_t n = file.read_at(at, block.data(), block.size());
    for (size_t i = 0; i < n; ++i) {
      if (block[i] != kDosEndOfFile) return true;
    }
    at += n;
    if (n < block.size()) {
      *file_end = at;
      return false;
    }
  }
}

}  // namespace

void read_logs(const Options& options, int start_day, Store& store,
               Console& console, LogsRead* logs) {
  const std::vector<MatchingPath> found = matching_paths(options.log_name);
  if (found.empty()) {
    if (options.history_in) return;
    console.fail("cannot locate log filename matching (%s)\n",
                 shown_name(options.log_name).c_str());
  }
  LogParser parser;
  parser.day = start_day;
  const uint64_t start = monotonic_ms();
  for (const MatchingPath& file : found) {
    if (read_log_file(file.path, file.size, &parser, store, console) ==
        LogOutcome::kCutShort) {
      logs->cut_short = true;
    }
    logs->paths.push_back(file.path);
  }
  const uint64_t elapsed = monotonic_ms() - start;
  if (options.debug_level > 0) {
    console.print("%sLog read time: %5.1f            \n",
                  over_progress(console),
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

LogOutcome read_log_file(const std::string& path, uint64_t size,
                         LogParser* parser, Store& store, Console& console) {
  return read_log_file(path, size, parser, store, console,
                       default_log_read_plan());
}

LogOutcome read_log_file(const std::string& path, uint64_t size,
                         LogParser* parser, Store& store, Console& console,
                         const LogReadPlan& plan) {
  InputFile file;
  if (!file.open(path)) {
    console.fail("cannot open log file (%s) for input\n",
                 shown_name(path).c_str());
  }
  const LogStart start = start_log(file, path, size, parser, store, console);
  if (start.passed_over) return LogOutcome::kPassedOver;
  LogProgress progress(size, console);
  progress.bytes_read = static_cast<int64_t>(start.from);
  ChunkedLogReader reader(plan);
  const DataEnd end =
      reader.read(file, start.from, size, parser, &progress, store, console);
  progress.finish();
  return end_log(file, start, end, *parser, store, console);
}

LogStart start_log(const InputFile& file, const std::string& path,
                   uint64_t size, LogParser* parser, Store& store,
                   Console& console) {
  LogStart start;
  start.shown = shown_name(path);
  start.standing = store.ledger.look_up(file, size);
  const uint64_t from = start.standing.counted;
  if (size > 0 && from == size) {
    console.print("%slog file %s was counted before: passed over\n",
                  over_progress(console), start.shown.c_str());
    start.passed_over = true;
    return start;
  }
  if (from > 0) {
    console.print("%sreading log file %s (%lld bytes) from byte %lld on\n",
                  over_progress(console), start.shown.c_str(),
                  static_cast<long long>(size), static_cast<long long>(from));
  } else {
    console.print("%sreading log file %s (%lld bytes)\n",
                  over_progress(console), start.shown.c_str(),
                  static_cast<long long>(size));
  }
  parser->start_file();
  // What the log held before `from` ended in a day of its own, where its
  // new lines go on until they name one; of the origin and the kind of run
  // nothing is known.
  if (from > 0 && !start.standing.day.empty()) {
    parser->day = -1;
    parser->carried_day = start.standing.day;
  }
  start.from = from;
  return start;
}

LogOutcome end_log(const InputFile& file, const LogStart& start,
                   const DataEnd& end, const LogParser& parser, Store& store,
                   Console& console) {
  uint64_t counted_to = end.at;
  bool cut_short = false;
  if (end.mark) {
    uint64_t file_end = end.at;
    cut_short = goes_on_after(file, end.at, &file_end);
    // Only Ctrl-Z bytes after the mark: the log was read to its end, and
    // lines written after them later are new.
    if (!cut_short) counted_to = file_end;
  }
  store.ledger.add_counted(
      start.shown, file, counted_to, start.standing,
      parser.day_named ? &store.dates[parser.day] : nullptr);
  if (!cut_short) return LogOutcome::kRead;
  console.print(
      "%slog file %s goes on after its end-of-file mark: the rest was not "
      "read\n",
      over_progress(console), start.shown.c_str());
  return LogOutcome::kCutShort;
}

}  // namespace rendo
