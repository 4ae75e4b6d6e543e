// Finding and reading the Vorn logs: every file that matches the log name,
// in name order, line by line into the log parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// Lines are handed to the parser in pieces of at most this many characters.
inline constexpr size_t kLogPieceMax = 2046;

// Reads every file matching options.log_name and appends the path of each
// one read to *logs_read. No match ends the program, unless the history was
// asked for (-i), which then stands alone.
void read_logs(const Options& options, Store& store, Console& console,
               std::vector<std::string>* logs_read);

// Reads one log file; `size` is the size its directory entry gave, for the
// progress line. A file that cannot be opened ends the program.
void read_log_file(const std::string& path, uint64_t size, Store& store,
                   Console& console);

}  // namespace rendo
