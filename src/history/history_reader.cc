#include "history/history_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text_reader.h"

namespace rendo {

namespace {

// A number field: spaces and tabs skipped, an optional sign, then digits
// accumulated modulo 2^32 ('-' negates); no digits read as 0.
uint32_t parse_number(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(field[i] - '0');
  }
  return negative ? 0u - value : value;
}

// The comma-separated fields of one record, taken from left to right.
class Fields {
 public:
  explicit Fields(std::string_view line) : line_(line) {}

  bool used_up() const { return pos_ >= line_.size(); }

  // Up to the next comma or the end; the comma is passed over.
  std::string_view next_text() {
    size_t comma = line_.find(',', pos_);
    if (comma == std::string_view::npos) comma = line_.size();
    std::string_view field = line_.substr(pos_, comma - pos_);
    pos_ = comma < line_.size() ? comma + 1 : line_.size();
    return field;
  }

  // Fields missing at the end of the line read as 0.
  uint32_t next_number() { return used_up() ? 0 : parse_number(next_text()); }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

// A record's numbers, in the order of its table.
template <class Record, class Table>
Record read_numbers(Fields& f, const Table& fields) {
  Record r;
  for (const auto& field : fields) r.*field.member = f.next_number();
  return r;
}

// Which store date the k-th date record of the current block stands for, so
// that the per-date numbers of the block's area records land on the right
// days whatever positions those days have in the store.
class BlockDates {
 public:
  BlockDates() { clear(); }
  void clear() {
    index_.fill(-1);
    count_ = 0;
  }
  void add(int store_index) {
    if (count_ < index_.size()) index_[count_++] = store_index;
  }
  // The position the next date record takes.
  int next_position() const { return static_cast<int>(count_); }
  // The store index of the block's date `position`, or -1.
  int at(size_t position) const {
    return position < count_ ? index_[position] : -1;
  }

 private:
  std::array<int, kDateCapacity> index_;
  size_t count_ = 0;
};

// What a reading of a history file takes from it.
enum class HistoryUse {
  kAll,        // every record, into the store and the ledger
  kLedger,     // the log records alone, as known to the ledger, silently
  kBlocksOnly  // nothing: only where a block cut short begins
};

// What reading one file works with: the store, where failures go, the day
// the last date record named.
struct HistoryFile {
  HistoryFile(Store& store, Console& console, HistoryUse use, std::string shown,
              BlockDays* days = nullptr)
      : store(store),
        console(console),
        use(use),
        shown(std::move(shown)),
        days(days) {}
  Store& store;
  Console& console;
  const HistoryUse use;
  const std::string shown;  // the file's name as messages show it
  BlockDays* days;
  BlockDates block;
  int last_date = -1;
  // A version-2 block is held from its header until its end record says
  // it is complete: a block that a run which died cut short is passed over
  // whole, so that none of it counts the logs that run kept.
  bool holding = false;
  std::string held;                     // its record lines, each ended by '\n'
  uint64_t held_start = UINT64_MAX;     // where it begins, its empty line too
  uint64_t empty_line_at = UINT64_MAX;  // the line before, when empty
  // Where the last block begins, once finish() found it cut short.
  uint64_t last_cut_short = UINT64_MAX;

  void date_record(Fields& f, std::string_view key) {
    const int i = find_or_add_day(store, key, console);
    if (days != nullptr) days->date_in_block(i, block.next_position());
    block.add(i);
    last_date = i;
    // The day's first and last time become the earlier and the later of
    // the two, the other numbers add up.
    store.dates[i] += read_numbers<DayCounters>(f, kDayFields);
  }

  void node_record(Fields& f, std::string_view key) {
    const int node = find_or_add_key(store.nodes, key, console);
    store.nodes[node] += read_numbers<NodeCounters>(f, kNodeFields);
    while (!f.used_up()) {
      std::string_view tag = f.next_text();
      if (!add_dupe(store, node, f.next_number(), tag)) {
        console.fail("%s", kDupeEntryFailure);
      }
    }
  }

  void area_record(Fields& f, std::string_view key) {
    const int area = find_or_add_key(store.areas, key, console);
    AreaStats& a = store.areas[area];
    a += read_numbers<AreaCounters>(f, kAreaFields);
    bool to_slots = true;
    for (size_t position = 0; !f.used_up(); ++position) {
      uint32_t value = f.next_number();
      int date = block.at(position);
      // Past the block's dates the numbers no longer line up with any day.
      if (date < 0) break;
      // From a day without a slot on, they line up with no slot: this one
      // and the rest are dropped.
      to_slots = to_slots && date < kDailySlots;
      if (to_slots) a.daily_in[date] += value;
      if (days != nullptr && position < kDailySlots) {
        days->area_day(area, date, value);
      } else if (!to_slots) {
        break;
      }
    }
  }

  // One line that begins at file offset `at`.
  void line(std::string_view line, uint64_t at) {
    if (line.empty()) {
      empty_line_at = at;
      return;
    }
    const uint64_t before = empty_line_at;
    empty_line_at = UINT64_MAX;
    switch (line[0]) {
      case '0':
        if (holding) cut_short();
        holding = block_version(line) == 2;
        held.clear();
        held_start = before != UINT64_MAX ? before : at;
        if (use == HistoryUse::kAll) record(line);
        return;
      case '9':
        if (holding) release();
        return;
      case '1':
      case '2':
      case '3':
      case '4':
        break;
      default:
        return;  // not a record
    }
    if (holding) {
      if (use == HistoryUse::kAll ||
          (use == HistoryUse::kLedger && line[0] == '4')) {
        held.append(line);
        held.push_back('\n');
      }
    } else if (use == HistoryUse::kAll) {
      record(line);  // log records come in version-2 blocks only
    }
  }

  // The end of the file: a block still held was cut short.
  void finish() {
    if (!holding) return;
    last_cut_short = held_start;
    cut_short();
  }

  static uint32_t block_version(std::string_view header) {
    Fields f(header);
    f.next_text();
    return f.next_number();
  }

  void cut_short() {
    if (use == HistoryUse::kAll) {
      console.print("history file (%s): passing over a block cut short\n",
                    shown.c_str());
    }
    holding = false;
    held.clear();
  }

  // The held block is complete: its records count.
  void release() {
    holding = false;
    std::string_view rest = held;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (line[0] != '4') {
        record(line);
      } else if (use == HistoryUse::kAll) {
        store.ledger.add_read(line);
      } else {
        store.ledger.add_known(line);
      }
    }
    held.clear();
  }

  void record(std::string_view line) {
    if (line.empty()) return;
    Fields f(line);
    f.next_text();  // the type field; only its first character counts
    std::string_view key = f.next_text();
    switch (line[0]) {
      case '0':
        block.clear();
        break;
      case '1':
        date_record(f, key);
        break;
      case '2':
        node_record(f, key);
        break;
      case '3':
        area_record(f, key);
        break;
      default:
        break;  // not a record
    }
  }
};

// The reader's line buffer grows to the longest line; only running out of
// memory for it can stop the reading.
[[noreturn]] void fail_no_buffer(Console& console) {
  console.fail("can't allocate history file read buffer\n");
}

bool next_line(TextReader& reader, std::string_view* line, Console& console) {
  try {
    // The line is a C string to the record parser: a NUL byte ends it.
    if (!reader.read_text(line, TextReader::kWholeLine)) return false;
  } catch (const std::bad_alloc&) {
    fail_no_buffer(console);
  }
  if (!line->empty() && line->back() == '\n') line->remove_suffix(1);
  return true;
}

// Reads the open file as `file` takes it.
void read_lines(TextReader& reader, HistoryFile& file, Console& console) {
  std::string_view line;
  for (uint64_t at = reader.offset(); next_line(reader, &line, console);
       at = reader.offset()) {
    file.line(line, at);
  }
  file.finish();
  reader.close();
}

// Returns the index of the last date record read, or -1.
int read_file_with(TextReader& reader, Store& store, std::string_view path,
                   Console& console, std::vector<FileIdentity>* read,
                   Unopenable unopenable, BlockDays* days,
                   bool* opened = nullptr) {
  const std::string shown = shown_name(path);
  if (!reader.open(path)) {
    const char* const message = "can't open history file (%s) for read.\n";
    if (unopenable == Unopenable::kEndRun) console.fail(message, shown.c_str());
    console.print(message, shown.c_str());
    if (opened != nullptr) *opened = false;
    return -1;
  }
  if (read != nullptr) {
    if (std::optional<FileIdentity> id = file_identity(path)) {
      read->push_back(*id);
    }
  }
  console.print("collecting data from history file (%s)\n", shown.c_str());
  HistoryFile file(store, console, HistoryUse::kAll, shown, days);
  read_lines(reader, file, console);
  return file.last_date;
}

std::unique_ptr<TextReader> make_reader(Console& console) {
  std::unique_ptr<TextReader> reader = TextReader::create();
  if (reader == nullptr) fail_no_buffer(console);
  return reader;
}

}  // namespace

int read_history_files(Store& store, std::string_view pattern, Console& console,
                       std::vector<FileIdentity>* read, int* unread) {
  std::unique_ptr<TextReader> reader = make_reader(console);
  const std::vector<MatchingPath> found = matching_paths(pattern);
  if (found.empty()) {
    console.fail("cannot locate history filename matching (%s)\n",
                 shown_name(pattern).c_str());
  }
  int last_date = -1;
  for (const MatchingPath& file : found) {
    bool opened = true;
    const int last = read_file_with(*reader, store, file.path, console, read,
                                    Unopenable::kPassOver, nullptr, &opened);
    if (last >= 0) last_date = last;
    if (!opened && unread != nullptr) ++*unread;
  }
  return last_date;
}

int read_history_file(Store& store, std::string_view path, Console& console,
                      Unopenable unopenable, BlockDays* block_days) {
  std::unique_ptr<TextReader> reader = make_reader(console);
  return read_file_with(*reader, store, path, console, nullptr, unopenable,
                        block_days);
}

void read_history_ledger(Store& store, std::string_view path,
                         Console& console) {
  if (!is_regular_file(path)) return;
  std::unique_ptr<TextReader> reader = make_reader(console);
  if (!reader->open(path)) return;
  HistoryFile file(store, console, HistoryUse::kLedger, "");
  read_lines(*reader, file, console);
}

uint64_t cut_short_block_start(std::string_view path, Console& console) {
  std::unique_ptr<TextReader> reader = make_reader(console);
  if (!reader->open(path)) return UINT64_MAX;
  Store unused;
  HistoryFile file(unused, console, HistoryUse::kBlocksOnly, "");
  read_lines(*reader, file, console);
  return file.last_cut_short;
}

}  // namespace rendo
