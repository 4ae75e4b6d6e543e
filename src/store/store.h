// The statistics store: one table of echomail areas, one of net addresses and
// one of days, each of fixed capacity, plus a duplicate list per address.
// Entries stay in the order they were first added; nothing is removed.
//
// Keys compare without regard to ASCII case, except one byte at a fixed
// position per table (area: 1st, address: 3rd, date: 5th) that must be the
// same byte. Each table keeps a hash index over exactly that equivalence, so
// a lookup costs O(1) while the first matching entry in table order still
// wins.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/console.h"  // format
#include "store/counters.h"
#include "store/dupe_list.h"
#include "store/key_index.h"
#include "store/ledger.h"
#include "store/text_ids.h"

namespace rendo {

inline constexpr int kDailySlots = 40;
inline constexpr size_t kDateTextMax = 10;

// The tag comes last: dist then fills the counters' last word.
struct AreaStats : AreaCounters {
  uint16_t dist = 0;  // links the area's mail goes on to (from the areas file)
  // Inbound echomail counted while the current date was slot i.
  std::array<uint32_t, kDailySlots> daily_in{};
  std::string name;  // upper-case tag
};

struct NodeStats : NodeCounters {
  std::string address;  // as written in the log, or "local/unk"
  DupeList dupe_list;
};

struct DateStats : DayCounters {
  std::string date;  // at most kDateTextMax characters
};

// `Key` names the record's key text. Keys longer than `key_max` are cut to
// their first key_max characters before they are looked up or stored.
template <class Record, std::string Record::*Key>
class Table {
 public:
  Table(const char* kind, int capacity, size_t check_pos,
        size_t key_max = std::string_view::npos)
      : kind_(kind),
        capacity_(capacity),
        key_max_(key_max),
        index_(capacity, check_pos) {}

  int count() const { return static_cast<int>(rows_.size()); }
  int capacity() const { return capacity_; }
  bool empty() const { return rows_.empty(); }
  Record& operator[](int i) { return *rows_[i]; }
  const Record& operator[](int i) const { return *rows_[i]; }

  // The index of the first entry whose key is equivalent to `key`, or -1.
  int find(std::string_view key) const {
    key = key.substr(0, key_max_);
    return index_.find(key, KeyIndex::hash(key));
  }
  // Appends an entry with all counters zero and returns its index; -1 when
  // the table is full or the memory for it cannot be had (nothing added).
  int add(std::string_view key) {
    key = key.substr(0, key_max_);
    if (count() >= capacity_) return -1;
    try {
      auto record = std::make_unique<Record>();
      (*record).*Key = std::string(key);
      index_.insert(key, KeyIndex::hash(key), count());
      rows_.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    return count() - 1;
  }
  // find, and add when that fails; *added tells which happened.
  int find_or_add(std::string_view key, bool* added = nullptr) {
    int i = find(key);
    const bool adding = i < 0;
    if (adding) i = add(key);
    if (added != nullptr) *added = adding && i >= 0;
    return i;
  }

  // What a reader prints, ending the run, when `key` found no room.
  std::string full_message(std::string_view key) const {
    key = key.substr(0, key_max_);
    return format("unable to allocate space for %s %.*s (#%d)\n", kind_,
                  static_cast<int>(key.size()), key.data(), count());
  }

  // Lets `reorder` permute (or edit the keys of) the rows in place; the
  // index follows.
  template <class F>
  void reorder(F reorder) {
    reorder(rows_);
    rebuild_index();
  }

 private:
  void rebuild_index() {
    index_.clear();
    for (int i = 0; i < count(); ++i) {
      const std::string& key = (*rows_[i]).*Key;
      index_.insert(key, KeyIndex::hash(key), i);
    }
  }

  const char* kind_;
  int capacity_;
  size_t key_max_;
  std::vector<std::unique_ptr<Record>> rows_;
  KeyIndex index_;
};

inline constexpr int kAreaCapacity = 4096;
inline constexpr int kNodeCapacity = 4096;
inline constexpr int kDateCapacity = 370;

// Everything the program learns from its inputs; owned by the main sequence.
// Readers only add to it, through find-or-add: a full table is reported to
// the reader, which prints the table's full_message and ends the run.
struct Store {
  // The tags the duplicate lists name, each text once.
  TextIds dupe_tags;
  Table<AreaStats, &AreaStats::name> areas{"area", kAreaCapacity, 0};
  Table<NodeStats, &NodeStats::address> nodes{"address", kNodeCapacity, 2};
  Table<DateStats, &DateStats::date> dates{"date", kDateCapacity, 4,
                                           kDateTextMax};
  // The logs the histories read counted, and those this run counts.
  Ledger ledger;
};

// Folds a time of day "h:m:s" into the day's first and last time. A text
// that does not read as three numbers notes nothing.
void note_time_of_day(DayCounters& day, std::string_view time);
// The two halves of note_time_of_day, for readers that take the text apart
// before they touch the store: (h * 60 + m) * 60 + s modulo 2^32, or false.
bool read_time_of_day(std::string_view time, uint32_t* seconds);
void note_seconds_of_day(DayCounters& day, uint32_t seconds);

// Rewrites month-first dates ("12-31-1993") year-first ("1993-12-31") and
// sorts the date table stably by text; every area's daily slots follow their
// days.
void normalise_dates(Store& store);

// The find-or-add of every reader: a key that finds no room ends the run
// with the table's message.
template <class T>
int find_or_add_key(T& table, std::string_view key, Console& console) {
  const int i = table.find_or_add(key);
  if (i < 0) console.fail("%s", table.full_message(key).c_str());
  return i;
}
// The same for a day, which is announced ("  processing") when new.
int find_or_add_day(Store& store, std::string_view date, Console& console);

// The message a reader prints, ending the run, when add_dupe fails.
inline constexpr const char* kDupeEntryFailure =
    "unable to allocate space for new dupe entry\n";

// Adds `count` duplicates of `area_tag` (compared exactly) to the list of
// the address at `node_index`; false when the memory cannot be had.
bool add_dupe(Store& store, int node_index, uint32_t count,
              std::string_view area_tag);
// The same, with the tag's id in store.dupe_tags at hand.
bool add_dupe(Store& store, int node_index, uint32_t count, uint32_t tag);

}  // namespace rendo
