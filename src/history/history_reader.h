// Reading history files back into the store. Every block of every file is
// added to what the store already holds: dates, addresses and areas are
// found or added by their key and their numbers summed; a day's first and
// last time take the earlier and the later value. A version-2 block ends
// in an end record ("9"): one without it, before the next header or the
// end of the file, was cut short by a run that died while appending it,
// and is passed over whole, its log records (type 4) too, with a message
// where -i reads it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "store/store.h"

namespace rendo {

// Reads every file matching the DOS pattern `pattern`, in search order. No
// match at all ends the program. Returns the store index of the day of the
// last date record read (log lines that name no day count into it), or -1
// when no date record was read. `read`, when given, receives the identity
// of every file that was opened and read; `unread` counts the matches that
// could not be opened, which are reported and passed over.
int read_history_files(Store& store, std::string_view pattern, Console& console,
                       std::vector<FileIdentity>* read = nullptr,
                       int* unread = nullptr);

// What becomes of a history file that cannot be opened.
enum class Unopenable {
  kPassOver,  // reported, and the run goes on without it
  kEndRun,    // reported, ending the run (a chart without it would be wrong)
};

// Each block's per-area numbers of single days, for a reader that wants
// them for every day: the store keeps them only for its first 40 dates.
class BlockDays {
 public:
  virtual ~BlockDays() = default;
  // A date record for store date `date` stands at `position` of its block
  // (0 for the first); a block's first 40 carry per-area numbers.
  virtual void date_in_block(int date, int position) = 0;
  // Area `area` had `count` inbound messages on store date `date`.
  virtual void area_day(int area, int date, uint32_t count) = 0;
};

// Reads one history file. Lines are read whole, however long. Returns as
// read_history_files. `block_days`, when given, sees every block's per-area
// numbers of single days.
int read_history_file(Store& store, std::string_view path, Console& console,
                      Unopenable unopenable = Unopenable::kPassOver,
                      BlockDays* block_days = nullptr);

// The log records of the history `path` that this run appends to, into the
// ledger for the lookups only, without a message. A name that is not a
// regular file (missing, a device, a pipe) gives none.
void read_history_ledger(Store& store, std::string_view path, Console& console);

// Where the last block of the history `path` begins (its empty line
// included) when it was cut short; UINT64_MAX when it was not, or the file
// cannot be read.
uint64_t cut_short_block_start(std::string_view path, Console& console);

}  // namespace rendo
