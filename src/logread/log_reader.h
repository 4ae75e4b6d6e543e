// Finding and reading the Vorn logs: every file that matches the log name,
// in name order, line by line into the log parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logread/log_chunks.h"
#include "logread/log_parser.h"
#include "options/options.h"
#include "platform/console.h"
#include "store/store.h"

namespace rendo {

// Reads every file matching options.log_name and appends the path of each
// one read to *logs_read. Lines that name no day count into `start_day`
// (the history's last day, or -1) until one does. No match ends the
// program, unless the history was asked for (-i), which then stands alone.
void read_logs(const Options& options, int start_day, Store& store,
               Console& console, std::vector<std::string>* logs_read);

// Reads one log file with `parser`, whose day carries over from the file
// before; `size` is the size its directory entry gave, for the progress
// line. A file that cannot be opened ends the program.
void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console);

// The same, read as `plan` says. Every plan gives the same store and the
// same console output.
void read_log_file(const std::string& path, uint64_t size, LogParser* parser,
                   Store& store, Console& console, const LogReadPlan& plan);

// How read_log_file reads on this machine: with a thread for every
// processor the process may use, up to a limit.
LogReadPlan default_log_read_plan();

}  // namespace rendo
