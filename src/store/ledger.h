// The ledger of the history: which logs its blocks counted, and how many
// bytes of each from its start. A log is known by its bytes, not by its
// name: the hash of its first 64 KiB and the hash of the 4 KiB that end
// what was counted recognise it under another name too (a rotated log),
// tell a log that grew from one that was replaced, and cost two short
// reads whatever the log's size. Every log reader looks a log up here
// before it reads it and enters what it counted afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace rendo {

struct DateStats;

inline constexpr uint64_t kLedgerHeadBytes = 64 * 1024;
inline constexpr uint64_t kLedgerTailBytes = 4 * 1024;

// XXH3-64 with seed 0: the hash of the ledger's records.
uint64_t ledger_hash(std::string_view bytes);

// A log record, "4,<bytes>,<head>,<tail>,<day>,<name>".
struct LogRecord {
  uint64_t bytes = 0;  // counted, from the log's start
  uint64_t head = 0;   // ledger_hash of the first min(bytes, 64 KiB)
  uint64_t tail = 0;   // ledger_hash of the min(bytes, 4 KiB) ending at bytes
  std::string day;     // the day of the last Begin or End line counted, or ""
  std::string name;    // the log's name as the console showed it
};

// The record's line, without a line end; control bytes of the name are
// written as '?', so that a name cannot end the line.
std::string format_log_record(const LogRecord& record);
// A record's line (its line end removed) as a lookup can use it: false for
// any other line, or one whose numbers do not read exactly.
bool parse_log_record(std::string_view line, LogRecord* record);

// What the ledger knows of a log about to be read.
struct LogStanding {
  // The bytes from the log's start that a history counted already: all of
  // them (the log is passed over), some (it is read from there on), or 0.
  uint64_t counted = 0;
  std::string day;  // the day that counted part ended in
  // The hash of the log's first head_bytes (min(size, 64 KiB)) bytes, which
  // the record of this run takes unless the log grew or shrank meanwhile.
  uint64_t head = 0;
  uint64_t head_bytes = 0;
};

class Ledger {
 public:
  // A record line of a complete block of a history read with -i: copied as
  // it stands into this run's block, and looked up.
  void add_read(std::string_view line);
  // A record line of the history this run appends to: looked up only (its
  // block holds it already).
  void add_known(std::string_view line);

  // Looks up the open `log` of `size` bytes: the last record known whose
  // bytes do not exceed `size` and whose head and tail hashes match the
  // log's bytes. Reads the log's first 64 KiB and the 4 KiB before the end
  // of each record whose head matches, from the last on.
  LogStanding look_up(const InputFile& log, uint64_t size) const;

  // This run counted the open `log`, looked up as `standing`, to byte
  // `bytes`; `name` as the console showed it. `last_day` is the day of the
  // last Begin or End line counted, read when the block is made (after the
  // days are normalised), or nullptr: then the day of the log's old record
  // carries over. Reads the 4 KiB before `bytes`. A log of 0 bytes is not
  // entered.
  void add_counted(std::string_view name, const InputFile& log, uint64_t bytes,
                   const LogStanding& standing, const DateStats* last_day);

  // The log records of this run's block, each ended by `line_end`: those
  // of the histories read with -i, then this run's, in reading order.
  void append_block_records(std::string* out, std::string_view line_end) const;

 private:
  struct Counted {
    LogRecord record;
    const DateStats* last_day;
  };
  std::vector<LogRecord> known_;  // in the order read
  std::vector<std::string> copied_;
  std::vector<Counted> counted_;
};

}  // namespace rendo
