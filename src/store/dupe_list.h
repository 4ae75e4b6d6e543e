// The areas in which duplicates arrived from one address, in the order of
// each area's first duplicate. An entry names its area by the id of the tag
// text in the store's pool (TextIds), so that a link with duplicates in
// thousands of areas costs eight bytes an area and a tag's text is kept
// once, however many lists name it.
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
  // Asks the processor to fetch what add(tag, ...) will read first.
  void prefetch(uint32_t tag) const;
  bool empty() const { return entries_.empty(); }
  const std::vector<DupeEntry>& entries() const { return entries_; }

 private:
  static size_t slot_of(uint32_t tag, size_t mask) {
    return (tag * 0x9e3779b1u >> 7) & mask;
  }
  void index_entry(uint32_t position);
  void rebuild_index(size_t slots);

  std::vector<DupeEntry> entries_;
  // Open addressing over entries_ (position + 1; 0: empty), built once a
  // list grows long, so that a hub sending duplicates in thousands of areas
  // does not make every addition a walk through its list.
  std::vector<uint32_t> index_;
};

inline void DupeList::prefetch(uint32_t tag) const {
  if (index_.empty()) {
    if (!entries_.empty()) __builtin_prefetch(entries_.data());
  } else {
    __builtin_prefetch(&index_[slot_of(tag, index_.size() - 1)]);
  }
}

}  // namespace rendo
