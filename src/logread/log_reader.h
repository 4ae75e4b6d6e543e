// Finding and reading the Vorn logs: every file that matches the log name,
// in name order, line by line into the log parser, each from where the
// history's ledger says the histories counted it to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logread/log_chunks.h"
#include "logread/log_parser.h"
#include "options/options.h"
#include "platform/console.h"
#include "platform/files.h"
#include "store/store.h"

namespace rendo {

// What reading the logs leaves for the end of the run.
struct LogsRead {
  // Every log read, or passed over as counted before, for -k: exactly
  // these are deleted.
  std::vector<std::string> paths;
  // A Ctrl-Z ended the data of one of them before bytes other than Ctrl-Z.
  bool cut_short = false;
};

// Reads every file matching options.log_name into *logs. Lines that name
// no day count into `start_day` (the history's last day, or -1) until one
// does. No match ends the program, unless the history was asked for (-i),
// which then stands alone.
void read_logs(const Options& options, int start_day, Store& store,
               Console& console, LogsRead* logs);

// How reading one log went.
enum class LogOutcome {
  kRead,        // read to its end, or from where a history counted it to
  kPassedOver,  // a history counted all of it already
  kCutShort,    // a Ctrl-Z ended its data before bytes other than Ctrl-Z
};

// Reads one log file with `parser`, whose day carries over from the file
// before; `size` is the size its directory entry gave: the log is read up
// to there. The history's ledger (in the store) is looked up first, and
// what was counted entered afterwards. A file that cannot be opened ends
// the program.
LogOutcome read_log_file(const std::string& path, uint64_t size,
                         LogParser* parser, Store& store, Console& console);

// The same, read as `plan` says. Every plan gives the same store and the
// same console output.
LogOutcome read_log_file(const std::string& path, uint64_t size,
                         LogParser* parser, Store& store, Console& console,
                         const LogReadPlan& plan);

// How read_log_file reads on this machine: with a thread for every
// processor the process may use, up to a limit.
LogReadPlan default_log_read_plan();

// The steps of read_log_file around the reading itself, for every reader
// of a log. start_log looks the open log up in the history's ledger and
// says so: a log counted before is passed over, one counted in part is
// read on from there, with `parser` started for the file and set to count
// into the day the counted part ended in until a line names one.
struct LogStart {
  std::string shown;  // the name as messages show it
  LogStanding standing;
  bool passed_over = false;
  uint64_t from = 0;  // where reading starts
};
LogStart start_log(const InputFile& file, const std::string& path,
                   uint64_t size, LogParser* parser, Store& store,
                   Console& console);
// Enters what was read, up to where its data ended (`end`), into the
// ledger, and reports a Ctrl-Z that ended it before bytes other than
// Ctrl-Z. A log whose data ends in Ctrl-Z bytes alone counts as read to its
// end; one cut short as read to its mark, so that every later run says so
// again.
LogOutcome end_log(const InputFile& file, const LogStart& start,
                   const DataEnd& end, const LogParser& parser, Store& store,
                   Console& console);

}  // namespace rendo
