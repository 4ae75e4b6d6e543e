// Reading logs both ways, for the tests and the fuzz target that hold the
// chunked reader against counting piece by piece with parse_log_line:
// what each way leaves, as text that compares line by line. Uses no test
// framework, so that a fuzzer can link it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logread/log_chunks.h"
#include "logread/log_parser.h"
#include "store/store.h"

namespace rendo::testing {

// Every field of the store, one record a line, in table order, the day the
// parser counts into, and the log records the ledger would write.
std::string dump_store(const Store& store, const LogParser& parser);

// Starts the store as a history file could have left it: entries whose
// texts differ from a log's only in case, and a day to count into.
void seed_store(Store& store, LogParser* parser);

// How the store starts before the logs are read: empty, seeded, or seeded
// and then one table filled with keys no log names until it has room for
// just kRoomLeft more, so that a short log can fill it.
enum class StoreStart {
  kEmpty,
  kSeeded,
  kAreasNearlyFull,
  kNodesNearlyFull,
  kDatesNearlyFull
};
inline constexpr int kRoomLeft = 3;

// What reading a set of logs left.
struct LogReading {
  int status = 0;  // of the ExitProgram that ended the run, else 0
  std::string console;
  // dump_store after reading; empty after a failure, as the program then
  // writes nothing and only the console counts.
  std::string store;
  // False when reading piece by piece could not open a file: the caller's
  // files are not what it thinks.
  bool opened = true;
};

// Reads `files` (in the working directory or by path) one after the other
// into one store, from a fresh store and parser started as `start` says,
// with the log records `ledger` known to its ledger: piece by piece
// through parse_log_line when `plan` is null, as read_log_file does it but
// on this thread alone, else with read_log_file and `plan`. Throws when a
// file's size cannot be had.
LogReading read_log_files(const std::vector<std::string>& files,
                          const LogReadPlan* plan, StoreStart start,
                          const std::vector<std::string>& ledger = {});

// The log record a history would hold for the first `bytes` of `log`
// (the file's contents), counted to the day `day`.
std::string log_record_for(std::string_view log, uint64_t bytes,
                           const std::string& day, const std::string& name);

// The first line where the texts differ, with its number and both lines
// (`a` read piece by piece, `b` in chunks), or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b);

// The plan in words, for a failure message.
std::string describe(const LogReadPlan& plan);

}  // namespace rendo::testing
