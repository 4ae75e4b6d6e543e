/*
 * Reads log files into one store in either of two ways and turns what is left into text for
 * comparison. With a plan, each file goes to read_log_file; without one, the code here goes
 * through start_log, TextReader, parse_log_line and end_log in that order. Store, parser and
 * console carry over from one file to the next, so the order of the files can matter.
 */
#include "testing/log_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "logread/log_event.h"
#include "logread/log_merge.h"
#include "logread/log_reader.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace rendo::testing {

namespace {

// " name=value" for each of the record's fields.
template <class Record, class Fields>
void dump_numbers(const Record& r, const Fields& fields, std::ostream& out) {
  for (const auto& field : fields) {
    // Each table entry pairs a name with a pointer to member, so a field added to the table
    // appears in the dump without a change here.
    out << " " << field.name << "=" << r.*field.member;
  }
}

}  // namespace

std::string dump_store(const Store& store, const LogParser& parser) {
  std::ostringstream out;
  out << "day " << parser.day << "\n";
  for (int i = 0; i < store.areas.count(); ++i) {
    const AreaStats& a = store.areas[i];
    // Printing the index makes table order part of the comparison: equal figures stored in another
    // order come out different.
    out << "area " << i << " [" << a.name << "]";
    dump_numbers(a, kAreaFields, out);
    out << " dist=" << a.dist << " daily";
    for (uint32_t n : a.daily_in) out << " " << n;
    out << "\n";
  }
  for (int i = 0; i < store.nodes.count(); ++i) {
    const NodeStats& n = store.nodes[i];
    out << "node " << i << " [" << n.address << "]";
    dump_numbers(n, kNodeFields, out);
    out << " dupes";
    for (const DupeEntry& d : n.dupe_list.entries()) {
      out << " [" << store.dupe_tags.text(d.tag) << "]=" << d.dupes;
    }
    out << "\n";
  }
  for (int i = 0; i < store.dates.count(); ++i) {
    const DateStats& d = store.dates[i];
    out << "date " << i << " [" << d.date << "]";
    dump_numbers(d, kDayFields, out);
    out << "\n";
  }
  std::string records;
  store.ledger.append_block_records(&records, "\n");
  out << records;
  return out.str();
}

void seed_store(Store& store, LogParser* parser) {
  store.nodes.add("Local/unk");
  store.areas.add("FIDO.general");
  parser->day = store.dates.add("1993-12-30");
}

namespace {

// Where the data of `file` read from byte `from` on ends, found without
// the readers: at its first Ctrl-Z from there, or its end.
DataEnd data_end_of(const std::string& file, uint64_t from) {
  std::string text;
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
      text.append(block, n);
    std::fclose(f);
  }
  // In a five-byte file with its Ctrl-Z at offset 2, reading from 0 ends at 2 with the flag true,
  // while reading from 3 ends at 5 with it false.
  const size_t mark = text.find(kDosEndOfFile, from);
  if (mark == std::string::npos) return DataEnd{text.size(), false};
  return DataEnd{mark, true};
}

template <class T>
void fill_up(T& table, const char* key_format) {
  char key[32];
  // The current count numbers the next key, so the loop relies on each add growing the table. With
  // a capacity of 100 it would stop at 97 entries.
  while (table.count() < table.capacity() - kRoomLeft) {
    std::snprintf(key, sizeof key, key_format, table.count());
    table.add(key);
  }
}

}  // namespace

LogReading read_log_files(const std::vector<std::string>& files,
                          const LogReadPlan* plan, StoreStart start,
                          const std::vector<std::string>& ledger) {
  // A terminal, so that both ways write their progress lines too.
  Console console(Console::kTerminal);
  Store store;
  LogParser parser;
  LogReading reading;
  for (const std::string& line : ledger) store.ledger.add_known(line);
  try {
    // Seeding comes before filling, so that the seeded entries count towards the total and exactly
    // kRoomLeft places remain.
    if (start != StoreStart::kEmpty) seed_store(store, &parser);
    if (start == StoreStart::kAreasNearlyFull) fill_up(store.areas, "F.%d");
    if (start == StoreStart::kNodesNearlyFull) fill_up(store.nodes, "9:9/%d");
    if (start == StoreStart::kDatesNearlyFull) fill_up(store.dates, "F%d");
    for (const std::string& file : files) {
      // A failure here throws a filesystem error, which the ExitProgram handler below does not
      // catch, so it reaches the caller.
      const uint64_t size = std::filesystem::file_size(file);
      if (plan != nullptr) {
        read_log_file(file, size, &parser, store, console, *plan);
        continue;
      }
      InputFile input;
      if (!input.open(file)) reading.opened = false;
      const LogStart begun =
          start_log(input, file, size, &parser, store, console);
      // A file passed over gets no progress lines from this loop and no end_log call.
      if (begun.passed_over) continue;
      TextReader reader;
      if (!reader.open(file, begun.from)) reading.opened = false;
      LogProgress progress(size, console);
      // Progress is measured against the whole file: with 1000 bytes and a start at 400, counting
      // begins at 400.
      progress.bytes_read = static_cast<int64_t>(begun.from);
      TextPiece piece;
      while (reader.read_text(&piece, kLogPieceMax)) {
        progress.piece(log_piece_bytes(piece));
        parse_log_line(log_piece_text(piece), &parser, store, console);
      }
      progress.finish();
      end_log(input, begun, data_end_of(file, begun.from), parser, store,
              console);
    }
  } catch (const ExitProgram& exit) {
    // Ends the whole run, including files not yet read; the console text up to this point is still
    // captured below.
    reading.status = exit.status;
  }
  reading.console = console.captured();
  if (reading.status == 0) reading.store = dump_store(store, parser);
  return reading;
}

std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lx, ly;
  for (int line = 1;; ++line) {
    const bool more_x = static_cast<bool>(std::getline(x, lx, '\n'));
    const bool more_y = static_cast<bool>(std::getline(y, ly, '\n'));
    if (!more_x && !more_y) return "";
    // The flags matter when one text is shorter: its end differs even from an empty line in the
    // other, and is shown as (end).
    if (!more_x || !more_y || lx != ly) {
      return "line " + std::to_string(line) +
             ":\n  line by line: " + (more_x ? lx : "(end)") +
             "\n  in chunks:    " + (more_y ? ly : "(end)");
    }
  }
}

std::string describe(const LogReadPlan& plan) {
  return std::to_string(plan.threads) + " threads, " +
         std::to_string(plan.chunk_bytes) + "-byte chunks running on " +
         std::to_string(plan.overrun) + " bytes at most, " +
         std::to_string(plan.read_block) + "-byte reads, " +
         std::to_string(plan.worker_keys) + " keys, " +
         std::to_string(plan.chunks) + " ahead, " + scan_path_name(plan.scan) +
         " scan" +
         (plan.dupe_threads > 0
              ? ", duplicates on " + std::to_string(plan.dupe_threads) +
                    " threads"
              : "");
}

std::string log_record_for(std::string_view log, uint64_t bytes,
                           const std::string& day, const std::string& name) {
  const std::string_view counted = log.substr(0, bytes);
  LogRecord record;
  record.bytes = bytes;
  record.head = ledger_hash(counted.substr(0, kLedgerHeadBytes));
  // The minimum keeps the subtraction from wrapping below zero: when fewer bytes are counted than
  // the tail length, the tail starts at 0 and covers them all.
  record.tail = ledger_hash(counted.substr(
      counted.size() - std::min<size_t>(counted.size(), kLedgerTailBytes)));
  record.day = day;
  record.name = name;
  return format_log_record(record);
}

}  // namespace rendo::testing
