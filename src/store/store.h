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
  std::string date;                  // at most kDateTextMax characters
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

// Open-addressing index from key to table position. It keeps its own copy
// of the keys, so that a lookup reads only the index and not the records.
// Probing meets entries in the order they were inserted, so among
// equivalent keys the one inserted first is found.
class KeyIndex {
 public:
  KeyIndex(int capacity, size_t check_pos);
  static uint32_t hash(std::string_view key);  // of the ASCII-folded bytes
  bool equivalent(std::string_view a, std::string_view b) const;
  void clear();
  // Throws std::bad_alloc when the keys no longer fit.
  void insert(std::string_view key, uint32_t hash, int position);
  // The position of the first key inserted that is equivalent to `key`
  // (whose hash is h), or -1.
  int find(std::string_view key, uint32_t h) const {
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position < 0) return -1;
      if (slot.hash == h &&
          equivalent(std::string_view(keys_.data() + slot.key_at, slot.key_len),
                     key)) {
        return slot.position;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t position;  // -1: empty
    uint32_t key_at;   // in keys_
    uint32_t key_len;
  };
  static bool same_bytes(std::string_view a, std::string_view b);

  size_t check_pos_;
  uint32_t mask_;
  std::vector<Slot> slots_;
  std::string keys_;
};

// Inline: a lookup runs for every counted log line.

inline uint32_t KeyIndex::hash(std::string_view key) {
  // Eight bytes at a time, each with bit 5 set: that makes 'A'-'Z' equal to
  // 'a'-'z' (and a few other pairs, which the comparison tells apart).
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  constexpr uint64_t kBit5 = 0x2020202020202020ull;
  const char* p = key.data();
  const size_t n = key.size();
  uint64_t h = n * kMul;
  uint64_t w = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      h = (h ^ (w | kBit5)) * kMul;
    }
    // The last eight bytes, overlapping the word before when n is not a
    // multiple of eight.
    std::memcpy(&w, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    w = first | static_cast<uint64_t>(last) << 32;
  } else {
    for (size_t i = 0; i < n; ++i) {
      w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
  }
  h = (h ^ (w | kBit5)) * kMul;
  return static_cast<uint32_t>(h ^ (h >> 29) ^ (h >> 47));
}

// a == b for texts of the same length, a word at a time.
inline bool KeyIndex::same_bytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  uint64_t x, y;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return x == y;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool KeyIndex::equivalent(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (check_pos_ < a.size() && a[check_pos_] != b[check_pos_]) return false;
  // Readers mostly look up the very text that was stored.
  return same_bytes(a, b) || equal_folded(a, b);
}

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
  Table<AreaStats, &AreaStats::name> areas{"area", kAreaCapacity, 0};
  Table<NodeStats, &NodeStats::address> nodes{"address", kNodeCapacity, 2};
  Table<DateStats, &DateStats::date> dates{"date", kDateCapacity, 4,
                                           kDateTextMax};
};

// Folds a time of day "h:m:s" into the day's first and last time. A text
// that does not read as three numbers notes nothing.
void note_time_of_day(DateStats& day, std::string_view time);
// The two halves of note_time_of_day, for readers that take the text apart
// before they touch the store: (h * 60 + m) * 60 + s modulo 2^32, or false.
bool read_time_of_day(std::string_view time, uint32_t* seconds);
void note_seconds_of_day(DateStats& day, uint32_t seconds);

// Rewrites month-first dates ("12-31-1993") year-first ("1993-12-31") and
// sorts the date table stably by text; every area's daily slots follow their
// days.
void normalise_dates(Store& store);

// The message a reader prints, ending the run, when add_dupe fails.
inline constexpr const char* kDupeEntryFailure =
    "unable to allocate space for new dupe entry\n";

// Adds `count` duplicates of `area_tag` (compared exactly) to the list of
// the address at `node_index`; false when the memory cannot be had.
bool add_dupe(Store& store, int node_index, uint32_t count,
              std::string_view area_tag);
// The same, with DupeList::hash(area_tag) at hand.
bool add_dupe(Store& store, int node_index, uint32_t count,
              std::string_view area_tag, uint32_t tag_hash);

}  // namespace rendo
