// The areas in which duplicates arrived from one address, in the order of
// each area's first duplicate. Tags compare exactly, with case.
#pragma once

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
  void add(std::string_view area, uint32_t count);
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

}  // namespace rendo
