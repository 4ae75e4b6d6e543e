// The areas in which duplicates arrived from one address, in the order of
// each area's first duplicate. An entry names its area by the id of the tag
// text in the store's pool (TextIds), so that a tag's text is kept once,
// however many lists name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rendo {

struct DupeEntry {
  uint32_t tag;  // in the store's dupe_tags
  uint32_t dupes = 0;
};

class DupeList {
 public:
  // Adds to the entry of `tag`, appending one when there is none. Throws
  // std::bad_alloc when the memory for a new entry cannot be had.
  void add(uint32_t tag, uint32_t count);
  // Asks the processor to fetch what add(tag, ...) will read.
  void prefetch(uint32_t tag) const;
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The entries in order (built on each call).
  std::vector<DupeEntry> entries() const;

 private:
  static constexpr uint32_t kFree = UINT32_MAX;  // the key of a free slot
  // Tags below this (all of them, but for a store of tens of thousands of
  // tags) share a slot's key with the entry's place in the order.
  static constexpr uint32_t kNarrowTags = 0xFFFF;
  struct Slot {
    uint32_t key;  // narrow: tag | place << 16; wide: tag
    uint32_t dupes;
  };
  // Any number of slots: the table grows by half at a time.
  size_t slot_of(uint32_t tag) const {
    return static_cast<size_t>((uint64_t{tag * 0x9e3779b1u} * slots_.size()) >>
                               32);
  }
  uint32_t tag_of(uint32_t key) const { return wide_ ? key : key & 0xFFFF; }
  size_t find(uint32_t tag) const;  // its slot, or the free one to take
  void grow();
  void widen();

  // Open addressing over (key, count), so that an addition reads one place
  // in memory, whatever the length of the list (a hub may send duplicates
  // in thousands of areas, and the lists of all links rarely fit in the
  // cache). A narrow list keeps its order in the keys: 9 to 14 bytes an
  // area; a wide one has the tags in order beside it.
  std::vector<Slot> slots_;
  std::vector<uint32_t> order_;  // wide only
  uint32_t size_ = 0;
  bool wide_ = false;
};

inline void DupeList::prefetch(uint32_t tag) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[slot_of(tag)]);
}

}  // namespace rendo
