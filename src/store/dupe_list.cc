#include "store/dupe_list.h"

#include <functional>

namespace rendo {

namespace {

constexpr size_t kIndexFrom = 16;

}  // namespace

uint32_t DupeList::hash(std::string_view area) {
  size_t h = std::hash<std::string_view>{}(area);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void DupeList::add(std::string_view area, uint32_t count, uint32_t h) {
  if (index_.empty()) {
    for (DupeEntry& entry : entries_) {
      if (entry.area == area) {
        entry.dupes += count;
        return;
      }
    }
    entries_.push_back({std::string(area), count});
    if (entries_.size() >= kIndexFrom) rebuild_index(4 * kIndexFrom);
    return;
  }
  const size_t mask = index_.size() - 1;
  for (size_t i = h & mask; index_[i].position != 0; i = (i + 1) & mask) {
    if (index_[i].hash != h) continue;
    DupeEntry& entry = entries_[index_[i].position - 1];
    if (entry.area == area) {
      entry.dupes += count;
      return;
    }
  }
  entries_.push_back({std::string(area), count});
  if (2 * entries_.size() > index_.size()) {
    rebuild_index(2 * index_.size());
  } else {
    index_entry(h, static_cast<uint32_t>(entries_.size()));
  }
}

void DupeList::index_entry(uint32_t hash, uint32_t position) {
  const size_t mask = index_.size() - 1;
  size_t i = hash & mask;
  while (index_[i].position != 0) i = (i + 1) & mask;
  index_[i] = Slot{hash, position};
}

void DupeList::rebuild_index(size_t slots) {
  index_.assign(slots, Slot{0, 0});
  for (size_t i = 0; i < entries_.size(); ++i) {
    index_entry(hash(entries_[i].area), static_cast<uint32_t>(i + 1));
  }
}

}  // namespace rendo
