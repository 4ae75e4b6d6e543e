#include "store/dupe_list.h"

namespace rendo {

namespace {
constexpr size_t kIndexFrom = 16;
}

void DupeList::add(std::string_view area, uint32_t count) {
  if (index_) {
    auto it = index_->find(std::string(area));
    if (it != index_->end()) {
      entries_[it->second].dupes += count;
      return;
    }
  } else {
    for (DupeEntry& entry : entries_) {
      if (entry.area == area) {
        entry.dupes += count;
        return;
      }
    }
  }
  entries_.push_back({std::string(area), count});
  if (index_) {
    index_->emplace(entries_.back().area, entries_.size() - 1);
  } else if (entries_.size() >= kIndexFrom) {
    index_ = std::make_unique<std::unordered_map<std::string, size_t>>();
    for (size_t i = 0; i < entries_.size(); ++i) {
      index_->emplace(entries_[i].area, i);
    }
  }
}

}  // namespace rendo
