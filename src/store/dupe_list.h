// The areas in which duplicates arrived from one address, in the order of
// each area's first duplicate. Tags compare exactly, with case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

struct DupeEntry {
  std::string area;
  uint32_t dupes = 0;
};

class DupeList {
 public:
  // Adds to the entry of `area`, appending one when there is none.
  void add(std::string_view area, uint32_t count) {
    add(area, count, hash(area));
  }
  // The same for a caller that keeps the tag's hash(area).
  void add(std::string_view area, uint32_t count, uint32_t hash);
  static uint32_t hash(std::string_view area);
  // Asks the processor to fetch what add(area, ..., hash) will read, in
  // three steps some lines apart, each reading what the one before
  // fetched: 0 the index slot, 1 the entry, 2 its tag text.
  void prefetch(uint32_t hash, int step) const;
  bool empty() const { return entries_.empty(); }
  const std::vector<DupeEntry>& entries() const { return entries_; }

 private:
  struct Slot {
    uint32_t hash;
    uint32_t position;  // in entries_, plus 1; 0: empty
  };
  void index_entry(uint32_t hash, uint32_t position);
  void rebuild_index(size_t slots);

  std::vector<DupeEntry> entries_;
  // Open addressing over entries_, built once a list grows long, so that a
  // hub sending duplicates in thousands of areas does not make every
  // addition a linear walk.
  std::vector<Slot> index_;
};

inline void DupeList::prefetch(uint32_t hash, int step) const {
  if (index_.empty()) {
    if (step == 0 && !entries_.empty()) __builtin_prefetch(entries_.data());
    return;
  }
  const Slot& slot = index_[hash & (index_.size() - 1)];
  if (step == 0) {
    __builtin_prefetch(&slot);
  } else if (slot.position != 0 && slot.hash == hash) {
    const DupeEntry& entry = entries_[slot.position - 1];
    if (step == 1) {
      __builtin_prefetch(&entry);
    } else {
      __builtin_prefetch(entry.area.data());
    }
  }
}

}  // namespace rendo
