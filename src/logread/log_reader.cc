#include "logread/log_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "logread/log_parser.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processors.h"
#include "platform/text_reader.h"

namespace rendo {

namespace {

// Below this size a file is read on one thread: starting workers would
// cost more than they save.
constexpr uint64_t kParallelFrom = 4 * 1024 * 1024;
constexpr unsigned kMostWorkers = 8;

// Large enough that reading costs few system calls, small enough to leave
// the processor's cache to the tables.
constexpr size_t kLogBlock = 64 * 1024;

[[noreturn]] void fail_no_buffer(Console& console) {
  console.fail("Out of memory getting read/write buffer");
}

void announce(const std::string& shown, uint64_t size, Console& console) {
  console.print("\rreading log file %s (%lld bytes)\n", shown.c_str(),
                static_cast<long long>(size));
}

void read_with_workers(const std::string& path, uint64_t size,
                       LogParser* parser, Store& store, Console& console,
                       const LogReadPlan& plan) {
  std::unique_ptr<ChunkedLogReader> reader;
  try {
    reader = std::make_unique<ChunkedLogReader>(plan);
  } catch (const std::bad_alloc&) {
    fail_no_buffer(console);
  }
  const std::string shown = to_lower(path);
  // Closed however the reading ends, also when a full table ends the run.
  InputFile file;
  if (!file.open(path)) {
    console.fail("cannot open log file (%s) for input\n", shown.c_str());
  }
  announce(shown, size, console);
  LogProgress progress(size, console);
  reader->read(file, parser, &progress, store, console);
}

}  // namespace

void read_logs(const Options& options, int start_day, Store& store,
               Console& console, std::vector<std::string>* logs_read) {
  const std::vector<MatchingPath> found = matching_paths(options.log_name);
  if (found.empty()) {
    if (options.history_in != 0) return;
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

LogReadPlan default_log_read_plan(uint64_t size) {
  LogReadPlan plan;
  const unsigned cores = usable_processors();
  if (size >= kParallelFrom && cores > 1) {
    plan.workers = static_cast<int>(std::min(cores, kMostWorkers));
  }
  return plan;
}

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console) {
  read_log_file(path, size, parser, store, console,
                default_log_read_plan(size));
}

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console, const LogReadPlan& plan) {
  parser->start_file();
  if (plan.workers > 0) {
    read_with_workers(path, size, parser, store, console, plan);
    return;
  }
  std::unique_ptr<TextReader> reader = TextReader::create(kLogBlock);
  if (reader == nullptr) fail_no_buffer(console);
  const std::string shown = to_lower(path);
  if (!reader->open(path)) {
    console.fail("cannot open log file (%s) for input\n", shown.c_str());
  }
  announce(shown, size, console);
  LogProgress progress(size, console);
  TextPiece piece;
  // A NUL byte ends a line's text, also for bytes_read.
  while (reader->read_text(&piece, kLogPieceMax)) {
    progress.piece(log_piece_bytes(piece));
    parse_log_line(piece.text, parser, store, console);
  }
  reader->close();
}

}  // namespace rendo
