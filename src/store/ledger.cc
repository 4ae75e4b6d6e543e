/*
 * Turns log records into text and back, matches an open log against the records read earlier, and
 * gathers the records of this run. add_read and add_known fill the list that look_up searches. The
 * standing look_up returns goes back into add_counted once the log is read, which saves hashing
 * the head again in the usual case. append_block_records comes last, and every DateStats handed to
 * add_counted must still exist then, because its date is read only at that point.
 */
#include "store/ledger.h"

#include <algorithm>
#include <optional>

#include "platform/console.h"
#include "store/store.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace rendo {

namespace {

// A decimal number of 64 bits, digits only.
bool read_decimal(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so that v never wraps: at v = 1844674407370955161 a further 5
    // gives exactly UINT64_MAX and passes, while a 6 lowers the limit to 1844674407370955160 and
    // is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Sixteen hex digits, in either case.
bool read_hash(std::string_view text, uint64_t* value) {
  // Sixteen digits of four bits fill the value exactly, so the shifts below lose nothing.
  if (text.size() != 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v << 4 | digit;
  }
  *value = v;
  return true;
}

// Takes the text up to the next comma off `rest`; false when none is left.
bool next_field(std::string_view* rest, std::string_view* field) {
  const size_t comma = rest->find(',');
  if (comma == std::string_view::npos) return false;
  *field = rest->substr(0, comma);
  rest->remove_prefix(comma + 1);
  return true;
}

// The log's bytes a lookup looks at: its head, read once, and the tails
// that end at given offsets.
class LogBytes {
 public:
  LogBytes(const InputFile& log, uint64_t size) : log_(log) {
    head_.resize(static_cast<size_t>(std::min(size, kLedgerHeadBytes)));
    // Cut to the count read_at returns, so that the zero bytes of the first resize are not hashed
    // when the file yields less.
    head_.resize(log_.read_at(0, head_.data(), head_.size()));
  }

  uint64_t head_hash(uint64_t bytes) {
    const size_t n = static_cast<size_t>(std::min(bytes, kLedgerHeadBytes));
    // A head shorter than 64 KiB has a length of its own for each record, so it is hashed anew and
    // not kept.
    if (n < kLedgerHeadBytes) return ledger_hash(prefix(n));
    // Every record of more than 64 KiB hashes the same head.
    if (!full_head_) full_head_ = ledger_hash(prefix(n));
    return *full_head_;
  }

  uint64_t tail_hash(uint64_t end) {
    const uint64_t n = std::min(end, kLedgerTailBytes);
    // A tail inside the head needs no second read: for end = 5000 it is the 4096 bytes from offset
    // 904.
    if (end <= head_.size()) {
      return ledger_hash(std::string_view(head_).substr(
          static_cast<size_t>(end - n), static_cast<size_t>(n)));
    }
    std::string tail(static_cast<size_t>(n), '\0');
    tail.resize(log_.read_at(end - n, tail.data(), tail.size()));
    return ledger_hash(tail);
  }

 private:
  // What the file holds of its first n bytes (fewer when it is shorter
  // than its directory entry said).
  std::string_view prefix(size_t n) const {
    return std::string_view(head_).substr(0, std::min(n, head_.size()));
  }

  const InputFile& log_;
  std::string head_;
  std::optional<uint64_t> full_head_;
};

}  // namespace

uint64_t ledger_hash(std::string_view bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

std::string format_log_record(const LogRecord& record) {
  std::string name = record.name;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  // The hashes are padded with zeros because read_hash takes sixteen digits and no other length.
  // The name goes last, where its commas need no escaping.
  return format("4,%llu,%016llx,%016llx,%s,%s",
                static_cast<unsigned long long>(record.bytes),
                static_cast<unsigned long long>(record.head),
                static_cast<unsigned long long>(record.tail),
                record.day.c_str(), name.c_str());
}

bool parse_log_record(std::string_view line, LogRecord* record) {
  std::string_view rest = line;
  std::string_view type, bytes, head, tail, day;
  if (!next_field(&rest, &type) || type != "4" || !next_field(&rest, &bytes) ||
      !next_field(&rest, &head) || !next_field(&rest, &tail) ||
      !next_field(&rest, &day)) {
    return false;
  }
  // Filled apart from *record, so that the caller's record is unchanged when a number does not
  // read.
  LogRecord r;
  if (!read_decimal(bytes, &r.bytes) || !read_hash(head, &r.head) ||
      !read_hash(tail, &r.tail)) {
    return false;
  }
  r.day = std::string(day);
  r.name = std::string(rest);
  *record = std::move(r);
  return true;
}

void Ledger::add_read(std::string_view line) {
  // Copied before it is parsed: a line that is no usable record still reaches this run's block.
  copied_.emplace_back(line);
  add_known(line);
}

void Ledger::add_known(std::string_view line) {
  LogRecord record;
  // A record of 0 bytes would match every log: no writer makes one.
  if (parse_log_record(line, &record) && record.bytes > 0) {
    known_.push_back(std::move(record));
  }
}

LogStanding Ledger::look_up(const InputFile& log, uint64_t size) const {
  LogStanding standing;
  if (size == 0) return standing;
  LogBytes bytes(log, size);
  // From the newest record back, and the first match ends the search even if an older record
  // counted more bytes. The tests run from cheap to dear: the size, then the head already in
  // memory, then the tail, which may need a read.
  for (auto r = known_.rbegin(); r != known_.rend(); ++r) {
    if (r->bytes <= size && bytes.head_hash(r->bytes) == r->head &&
        bytes.tail_hash(r->bytes) == r->tail) {
      standing.counted = r->bytes;
      standing.day = r->day;
      break;
    }
  }
  // Set whether or not a record matched, since add_counted needs the head of a new log too.
  standing.head_bytes = std::min(size, kLedgerHeadBytes);
  standing.head = bytes.head_hash(size);
  return standing;
}

void Ledger::add_counted(std::string_view name, const InputFile& log,
                         uint64_t bytes, const LogStanding& standing,
                         const DateStats* last_day) {
  if (bytes == 0) return;
  LogRecord record;
  record.bytes = bytes;
  // Equal head lengths mean the hash of the lookup still serves: a log that grew from 70000 to
  // 80000 bytes has 65536 both times. One that grew from 1000 to 71000 bytes has a longer head now
  // and is hashed again.
  if (std::min(bytes, kLedgerHeadBytes) == standing.head_bytes) {
    record.head = standing.head;
  } else {
    record.head = LogBytes(log, bytes).head_hash(bytes);
  }
  // A size of 0 leaves the head empty, so only the tail is read from the file.
  record.tail = LogBytes(log, 0).tail_hash(bytes);
  record.day = standing.day;
  record.name = std::string(name);
  counted_.push_back(Counted{std::move(record), last_day});
}

void Ledger::append_block_records(std::string* out,
                                  std::string_view line_end) const {
  for (const std::string& line : copied_) {
    out->append(line);
    out->append(line_end);
  }
  for (const Counted& c : counted_) {
    if (c.last_day == nullptr) {
      out->append(format_log_record(c.record));
    } else {
      // The date goes into a copy, as this method is const and leaves the stored record with the
      // day carried over.
      LogRecord record = c.record;
      record.day = c.last_day->date;
      out->append(format_log_record(record));
    }
    out->append(line_end);
  }
}

}  // namespace rendo
