// The statistics store: one table of echomail areas, one of net addresses and
// one of days, each of fixed capacity, plus a duplicate list per address.
//
// Readers use find-or-add: the find operation of a table and, when it fails,
// the add operation; either way the entry becomes the table's current entry,
// and the current indices carry over from line to line, file to file and
// phase to phase.
//
// Keys compare without regard to ASCII case, except one byte at a fixed
// position per table (area: 1st, address: 3rd, date: 5th) that must be the
// same byte. Each table keeps a hash index over exactly that equivalence, so
// a lookup costs O(1) while the first matching entry in table order still
// wins.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "store/dupe_list.h"

namespace rendo {

inline constexpr int kDailySlots = 40;
inline constexpr uint32_t kNoTimeYet = 99999;  // above any time of day
inline constexpr size_t kDateTextMax = 10;

struct AreaStats {
  std::string name;  // upper-case tag
  uint32_t echo_in = 0;
  uint32_t echo_sent = 0;
  uint32_t dupes = 0;
  uint16_t dist = 0;  // links the area's mail goes on to (from the areas file)
  // Inbound echomail counted while the current date was slot i.
  std::array<uint32_t, kDailySlots> daily_in{};
};

struct NodeStats {
  std::string address;  // as written in the log, or "local/unk"
  uint32_t echo_in = 0;
  uint32_t echo_sent = 0;
  uint32_t dupes = 0;
  uint32_t reserved_1 = 0;  // carried through the history file only
  uint32_t reserved_2 = 0;
  uint32_t packet_bytes = 0;     // of packets from this address
  uint32_t packets = 0;          // from this address
  uint32_t packet_bytes_to = 0;  // of packets addressed to it
  uint32_t net_in = 0;
  uint32_t net_out = 0;
  DupeList dupe_list;
};

struct DateStats {
  std::string date;  // at most kDateTextMax characters
  uint32_t first_time = kNoTimeYet;  // seconds after midnight
  uint32_t last_time = 0;
  uint32_t echo_in = 0;
  uint32_t echo_sent = 0;
  uint32_t dupes = 0;
  uint32_t bundle_bytes = 0;
  uint32_t bundles = 0;
  uint32_t packet_bytes = 0;
  uint32_t packets = 0;
  uint32_t run_time = 0;  // seconds of the runs that ended this day
  uint32_t runs = 0;
  uint32_t net_in = 0;
  uint32_t net_out = 0;
  uint32_t toss_time = 0;
  uint32_t scan_time = 0;
  uint32_t toss_scan_time = 0;
};

// Open-addressing index from key to table position. Probing meets entries in
// the order they were inserted, so among equivalent keys the one inserted
// first is found.
class KeyIndex {
 public:
  KeyIndex(int capacity, size_t check_pos);
  static uint32_t hash(std::string_view key);  // of the ASCII-folded bytes
  bool equivalent(std::string_view a, std::string_view b) const;
  void clear();
  void insert(uint32_t hash, int position);
  // Calls key_at(position) for candidates; returns the position or -1.
  template <class KeyAt>
  int find(std::string_view key, uint32_t h, KeyAt key_at) const {
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position < 0) return -1;
      if (slot.hash == h && equivalent(key_at(slot.position), key)) {
        return slot.position;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t position;  // -1: empty
  };
  size_t check_pos_;
  uint32_t mask_;
  std::vector<Slot> slots_;
};

// `Key` names the record's key text.
template <class Record, std::string Record::*Key>
class Table {
 public:
  Table(const char* kind, int capacity, size_t check_pos)
      : kind_(kind), capacity_(capacity), index_(capacity, check_pos) {}

  int count() const { return static_cast<int>(rows_.size()); }
  int capacity() const { return capacity_; }
  bool empty() const { return rows_.empty(); }
  Record& operator[](int i) { return *rows_[i]; }
  const Record& operator[](int i) const { return *rows_[i]; }

  // The entry that the last find or add made current.
  int current = 0;
  Record& current_record() { return *rows_[current]; }

  // On success the entry becomes current.
  bool find(std::string_view key) {
    int found = index_.find(key, KeyIndex::hash(key),
                            [this](int i) -> std::string_view {
                              return (*rows_[i]).*Key;
                            });
    if (found < 0) return false;
    current = found;
    return true;
  }

  // Fails the program when the table is full; `console` takes the message.
  void ensure_room(std::string_view key, Console& console) const {
    if (count() >= capacity_) fail_full(key, console);
  }

  // Appends an entry with all counters zero and makes it current.
  Record& add(std::string_view key, Console& console) {
    ensure_room(key, console);
    try {
      auto record = std::make_unique<Record>();
      (*record).*Key = std::string(key);
      rows_.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
      fail_full(key, console);
    }
    current = count() - 1;
    index_.insert(KeyIndex::hash(key), current);
    return *rows_[current];
  }

  // Lets `reorder` permute (or edit the keys of) the rows in place; the
  // index follows.
  template <class F>
  void reorder(F reorder) {
    reorder(rows_);
    rebuild_index();
  }

 private:
  [[noreturn]] void fail_full(std::string_view key, Console& console) const {
    console.fail("unable to allocate space for %s %.*s (#%d)\n", kind_,
                 static_cast<int>(key.size()), key.data(), count());
  }
  void rebuild_index() {
    index_.clear();
    for (int i = 0; i < count(); ++i) {
      index_.insert(KeyIndex::hash((*rows_[i]).*Key), i);
    }
  }

  const char* kind_;
  int capacity_;
  std::vector<std::unique_ptr<Record>> rows_;
  KeyIndex index_;
};

inline constexpr int kAreaCapacity = 4096;
inline constexpr int kNodeCapacity = 4096;
inline constexpr int kDateCapacity = 370;

// Everything the program learns from its inputs; owned by the main sequence.
struct Store {
  explicit Store(Console& console) : console(console) {}
  Console& console;  // takes "processing" lines and failure messages
  Table<AreaStats, &AreaStats::name> areas{"area", kAreaCapacity, 0};
  Table<NodeStats, &NodeStats::address> nodes{"address", kNodeCapacity, 2};
  Table<DateStats, &DateStats::date> dates{"date", kDateCapacity, 4};
};

bool find_area(Store& store, std::string_view tag);
void add_area(Store& store, std::string_view tag);
bool find_node(Store& store, std::string_view address);
void add_node(Store& store, std::string_view address);
// Date texts are cut to their first kDateTextMax characters.
bool find_date(Store& store, std::string_view date);
// Prints "  processing <date>" before the entry is added.
void add_date(Store& store, std::string_view date);

// Find-or-add in one step; the entry becomes current and is returned.
AreaStats& find_or_add_area(Store& store, std::string_view tag);
NodeStats& find_or_add_node(Store& store, std::string_view address);
DateStats& find_or_add_date(Store& store, std::string_view date);

// Folds a time of day "h:m:s" into the current date's first and last time.
// A text that does not read as three numbers notes nothing.
void note_time_of_day(Store& store, std::string_view time);

// Rewrites month-first dates ("12-31-1993") year-first ("1993-12-31") and
// sorts the date table stably by text; every area's daily slots follow their
// days.
void normalise_dates(Store& store);

// Adds `count` duplicates of `area_tag` (compared exactly) to the list of
// the address at `node_index`.
void add_dupe(Store& store, int node_index, uint32_t count,
              std::string_view area_tag);

}  // namespace rendo
