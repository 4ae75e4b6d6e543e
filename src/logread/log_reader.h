// Finding and reading the Vorn logs: every file that matches the log name,
// in name order, line by line into the log parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logread/log_chunks.h"
#include "logread/log_parser.h"
#include "options/options.h"
#include "platform/console.h"
#include "platform/text_reader.h"
#include "store/store.h"

namespace rendo {

// Reads every file matching options.log_name, then those of each -g
// pattern, and appends the path of each one read to *logs_read. Lines that
// name no day count into `start_day` (the history's last day, or -1) until
// one does. A pattern that matches nothing ends the program, unless the
// history was asked for (-i), which then stands alone.
void read_logs(const Options& options, int start_day, Store& store,
               Console& console, std::vector<std::string>* logs_read);

// Reads one log file with `parser`, whose day carries over from the file
// before; `size` is the size its directory entry gave, for the progress
// line. A file that cannot be opened ends the program.
void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console);

// The same, read as `plan` says, as `format` or, without one, as the
// file's first non-empty line shows. Every plan gives the same store and
// the same console output.
void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console, const LogReadPlan& plan,
                   std::optional<LogFormat> format = std::nullopt);

// The same on this thread, piece by piece with parse_log_line, whatever the
// format.
void read_log_file_by_lines(const std::string& path, uint64_t size,
                            LogParser* parser, Store& store, Console& console,
                            std::optional<LogFormat> format = std::nullopt);

// The format the file's first non-empty line shows (Vorn's for a file that
// cannot be read).
LogFormat format_of_log_file(const std::string& path);

// Every piece `reader` has left, counted line by line into the store.
void read_log_pieces(TextReader& reader, LogParser* parser,
                     LogProgress* progress, Store& store, Console& console);

// How read_log_file reads on this machine: with a thread for every
// processor the process may use, up to a limit.
LogReadPlan default_log_read_plan();

}  // namespace rendo
