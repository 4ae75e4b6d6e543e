#include "logread/log_reader.h"

#include <memory>
#include <new>
#include <string_view>

#include "logread/log_parser.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace rendo {

namespace {

// A progress line after every this many lines.
constexpr int kProgressEvery = 351;

// Large enough that reading costs few system calls, small enough to leave
// the processor's cache to the tables.
constexpr size_t kLogBlock = 64 * 1024;

std::unique_ptr<TextReader> new_reader(Console& console) {
  try {
    return std::make_unique<TextReader>(kLogBlock);
  } catch (const std::bad_alloc&) {
    console.fail("Out of memory getting read/write buffer");
  }
}

}  // namespace

void read_logs(const Options& options, Store& store, Console& console,
               std::vector<std::string>* logs_read) {
  const std::vector<FoundFile> found = find_files(options.log_name);
  if (found.empty()) {
    if (options.history_in != 0) return;
    console.fail("cannot locate log filename matching (%s)\n",
                 to_lower(options.log_name).c_str());
  }
  const PathParts parts = split_path(options.log_name);
  const uint64_t start = monotonic_ms();
  for (const FoundFile& file : found) {
    std::string path = parts.drive + parts.dir + file.name;
    read_log_file(path, file.size, store, console);
    logs_read->push_back(std::move(path));
  }
  const uint64_t elapsed = monotonic_ms() - start;
  if (options.debug_level > 0) {
    console.print("\rLog read time: %5.1f            \n",
                  static_cast<double>(static_cast<float>(elapsed) * 0.001f));
  }
}

void read_log_file(const std::string& path, uint64_t size, Store& store,
                   Console& console) {
  std::unique_ptr<TextReader> reader = new_reader(console);
  const std::string shown = to_lower(path);
  if (!reader->open(path)) {
    console.fail("cannot open log file (%s) for input\n", shown.c_str());
  }
  console.print("\rreading log file %s (%lld bytes)\n", shown.c_str(),
                static_cast<long long>(size));

  // 64 bits, so that logs beyond 2 GiB still show sensible figures.
  int64_t bytes_read = 0;
  int progress_lines = 0;
  LogParser parser;
  std::string_view piece;
  // A NUL byte ends a line's text, also for bytes_read.
  while (reader->read_text(&piece, kLogPieceMax)) {
    // The 1 stands for the carriage return that text mode took away.
    bytes_read += static_cast<int64_t>(piece.size()) + 1;
    if (++progress_lines >= kProgressEvery) {
      if (bytes_read > 0 && size > 0) {
        int percent = static_cast<int>(static_cast<double>(bytes_read) /
                                       static_cast<double>(size) * 100.0);
        console.print("  %lld bytes (%d%%)            \r",
                      static_cast<long long>(bytes_read), percent);
      }
      progress_lines = 0;
    }
    parse_log_line(piece, &parser, store);
  }
  reader->close();
}

}  // namespace rendo
