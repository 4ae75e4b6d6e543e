#include "history/history_writer.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "history/history_reader.h"
#include "options/options.h"
#include "platform/files.h"

namespace rendo {

namespace {

// ",%lu" for each of the record's fields, in the table's order.
template <class Record, class Fields>
void append_numbers(const Record& r, const Fields& fields, std::string* out) {
  for (const auto& field : fields) {
    char number[16];
    const int n =
        std::snprintf(number, sizeof number, ",%lu", lu(r.*field.member));
    out->append(number, static_cast<size_t>(n));
  }
}

void append_date_record(const DateStats& d, std::string* out) {
  out->append("1,").append(d.date.c_str());
  append_numbers(d, kDayFields, out);
  out->append(kTextLineEnd);
}

void append_node_record(const NodeStats& n, const TextIds& tags,
                        std::string* out) {
  out->append("2,").append(n.address.c_str());
  append_numbers(n, kNodeFields, out);
  for (const DupeEntry& entry : n.dupe_list.entries()) {
    const std::string_view tag = tags.text(entry.tag);
    out->append(format(",%.*s,%lu", static_cast<int>(tag.size()), tag.data(),
                       lu(entry.dupes)));
  }
  out->append(kTextLineEnd);
}

void append_area_record(const AreaStats& a, int slots, std::string* out) {
  out->append("3,").append(a.name.c_str());
  append_numbers(a, kAreaFields, out);
  for (int i = 0; i < slots; ++i) {
    out->append(format(",%lu", lu(a.daily_in[i])));
  }
  out->append(kTextLineEnd);
}

// The log records, then the end record: a block without it was cut short.
void append_ledger_and_end(const Ledger& ledger, std::string* out) {
  ledger.append_block_records(out, kTextLineEnd);
  out->append("9");
  out->append(kTextLineEnd);
}

}  // namespace

std::string format_history_block(const Store& store, const LocalTime& today) {
  std::string out(kTextLineEnd);
  out.append(format("0,2,%04d-%02d-%02d,%s", today.year, today.month, today.day,
                    kVersionText));
  out.append(kTextLineEnd);
  for (int i = 0; i < store.dates.count(); ++i) {
    append_date_record(store.dates[i], &out);
  }
  for (int i = 0; i < store.nodes.count(); ++i) {
    append_node_record(store.nodes[i], store.dupe_tags, &out);
  }
  // Only the first days of the table have per-area slots.
  const int slots = std::min(store.dates.count(), kDailySlots);
  for (int i = 0; i < store.areas.count(); ++i) {
    append_area_record(store.areas[i], slots, &out);
  }
  append_ledger_and_end(store.ledger, &out);
  return out;
}

PendingBlock::~PendingBlock() {
  if (!held()) return;
  (void)file_.cut_to(base_);
  cut_on_interrupt_.disarm();
  (void)file_.close();
}

bool PendingBlock::append(std::string_view name, std::string_view block,
                          Console& console) {
  shown_ = shown_name(name);
  if (!file_.open(name)) {
    console.print("Can't open history file (%s) for write\n", shown_.c_str());
    return false;
  }
  console.print("writing to history file (%s)\n", shown_.c_str());
  base_ = file_.size_at_open();
  if (file_.regular()) cut_block_cut_short(name, console);
  // Armed before the write: an interrupt during it takes back what did
  // arrive.
  if (file_.regular()) cut_on_interrupt_.arm(file_, base_);
  // One write of the whole block: a run that is killed leaves at most one
  // torn block at the end, and every block before it stays whole.
  bool ok = file_.append(block) && file_.sync();
  if (!ok && file_.regular()) {
    // Cut off what did arrive: the logs are kept after a failure and will
    // be written again, and a partial block would then count twice. The
    // run has failed already; a cut that fails too has nothing to add.
    (void)file_.cut_to(base_);
  }
  if (ok && file_.regular()) return true;
  return release(ok, console);
}

bool PendingBlock::release(bool ok, Console& console) {
  cut_on_interrupt_.disarm();
  if (!file_.close()) ok = false;
  if (!ok) console.print("error writing %s\n", shown_.c_str());
  return ok;
}

bool PendingBlock::keep(Console& console) {
  if (!held()) return true;
  return release(true, console);
}

void PendingBlock::take_back(Console& console) {
  if (!held()) return;
  if (!console.at_line_start()) console.write("\n");
  console.print("removing this run's block from history file (%s)\n",
                shown_.c_str());
  // On disk, so that a crash cannot bring the block back for logs that are
  // read again.
  release(file_.cut_to(base_) && file_.sync(), console);
}

void PendingBlock::cut_block_cut_short(std::string_view name,
                                       Console& console) {
  // Read under the lock: no other run can be appending meanwhile.
  const uint64_t start = cut_short_block_start(name, console);
  if (start == UINT64_MAX || start >= base_) return;
  console.print("history file (%s) ends in a block cut short: removing it\n",
                shown_.c_str());
  // Should the cut fail, the block goes after the one cut short, which
  // every reader passes over.
  if (file_.cut_to(start) && file_.sync()) base_ = start;
}

bool write_history(const Store& store, std::string_view name, Console& console,
                   PendingBlock* pending) {
  const std::string block = format_history_block(store, local_now());
  if (pending != nullptr) return pending->append(name, block, console);
  PendingBlock now;
  return now.append(name, block, console) && now.keep(console);
}

bool history_was_read(std::string_view name,
                      const std::vector<FileIdentity>& read, Console& console) {
  const std::optional<FileIdentity> target = file_identity(name);
  if (!target || std::find(read.begin(), read.end(), *target) == read.end()) {
    return false;
  }
  console.print("history file (%s) was read with -i: not writing to it\n",
                shown_name(name).c_str());
  return true;
}

}  // namespace rendo
