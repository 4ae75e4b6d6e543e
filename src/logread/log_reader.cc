#include "logread/log_reader.h"

#include <algorithm>
#include <optional>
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

// A line that follows a progress line returns over it on a terminal.
const char* over_progress(const Console& console) {
  return console.terminal() ? "\r" : "";
}

void announce(const std::string& shown, uint64_t size, LogFormat format,
              Console& console) {
  if (format == LogFormat::kVorn) {
    console.print("%sreading log file %s (%lld bytes)\n",
                  over_progress(console), shown.c_str(),
                  static_cast<long long>(size));
  } else {
    console.print("%sreading log file %s (%lld bytes, %s)\n",
                  over_progress(console), shown.c_str(),
                  static_cast<long long>(size), log_format_name(format));
  }
}

// The decoder of a log of `format`: binkd's lines take their year from the
// file's last change.
LogDecoder decoder_for(const std::string& path, LogFormat format) {
  int year = 0, month = 0;
  if (format == LogFormat::kBinkd) {
    if (std::optional<int64_t> when = file_modified_seconds(path)) {
      const LocalTime t = local_time_at(*when);
      year = t.year;
      month = t.month;
    }
  }
  return make_decoder(format, year, month);
}

}  // namespace

void read_logs(const Options& options, int start_day, Store& store,
               Console& console, std::vector<std::string>* logs_read) {
  std::vector<std::string> patterns = {options.log_name};
  patterns.insert(patterns.end(), options.more_log_names.begin(),
                  options.more_log_names.end());
  std::vector<MatchingPath> found;
  for (const std::string& pattern : patterns) {
    const std::vector<MatchingPath> matches = matching_paths(pattern);
    if (matches.empty() && !options.history_in) {
      console.fail("cannot locate log filename matching (%s)\n",
                   shown_name(pattern).c_str());
    }
    found.insert(found.end(), matches.begin(), matches.end());
  }
  std::optional<LogFormat> format;
  if (options.log_format_given) format = options.log_format;
  LogParser parser;
  parser.day = start_day;
  const uint64_t start = monotonic_ms();
  for (const MatchingPath& file : found) {
    read_log_file(file.path, file.size, &parser, store, console,
                  default_log_read_plan(), format);
    logs_read->push_back(file.path);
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

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console) {
  read_log_file(path, size, parser, store, console, default_log_read_plan());
}

LogFormat format_of_log_file(const std::string& path) {
  TextReader reader(4096);
  if (!reader.open(path)) return LogFormat::kVorn;
  TextPiece piece;
  while (reader.read_text(&piece, kLogPieceMax)) {
    if (piece.text != "\n") return detect_log_format(piece.text);
  }
  return LogFormat::kVorn;
}

void read_log_pieces(TextReader& reader, LogParser* parser,
                     LogProgress* progress, Store& store, Console& console) {
  TextPiece piece;
  while (reader.read_text(&piece, kLogPieceMax)) {
    progress->piece(log_piece_bytes(piece));
    parse_log_line(log_piece_text(piece), parser, store, console);
  }
}

namespace {

// What every way of reading a file does before its lines: the parser
// starts afresh with the file's decoder, and the file is announced.
void start_log_file(const std::string& path, uint64_t size, LogFormat format,
                    LogParser* parser, Console& console) {
  parser->start_file();
  parser->decoder = decoder_for(path, format);
  announce(shown_name(path), size, format, console);
}

[[noreturn]] void fail_open(const std::string& path, Console& console) {
  console.fail("cannot open log file (%s) for input\n",
               shown_name(path).c_str());
}

}  // namespace

void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console, const LogReadPlan& plan,
                   std::optional<LogFormat> format) {
  if (!format) format = format_of_log_file(path);
  // A line's day may be its run's: such a log is read line by line.
  if (!decodes_alone(*format)) {
    read_log_file_by_lines(path, size, parser, store, console, *format);
    return;
  }
  InputFile file;
  if (!file.open(path)) fail_open(path, console);
  start_log_file(path, size, *format, parser, console);
  LogProgress progress(size, console);
  ChunkedLogReader reader(plan);
  reader.read(file, size, parser, &progress, store, console);
  progress.finish();
  note_what_file_told(*parser, store);
}

void read_log_file_by_lines(const std::string& path, uint64_t size,
                            LogParser* parser, Store& store, Console& console,
                            std::optional<LogFormat> format) {
  if (!format) format = format_of_log_file(path);
  TextReader reader;
  if (!reader.open(path)) fail_open(path, console);
  start_log_file(path, size, *format, parser, console);
  LogProgress progress(size, console);
  read_log_pieces(reader, parser, &progress, store, console);
  progress.finish();
  note_what_file_told(*parser, store);
}

}  // namespace rendo
