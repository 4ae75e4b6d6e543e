// The areas in which duplicates arrived from one address, in the order of
// each area's first duplicate. Tags compare exactly, with case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
  std::vector<DupeEntry> entries_;
  // Built once a list grows long, so that a hub sending duplicates in
  // thousands of areas does not make every addition a linear walk.
  std::unique_ptr<std::unordered_map<std::string, size_t>> index_;
};

}  // namespace rendo
