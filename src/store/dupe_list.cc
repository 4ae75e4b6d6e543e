#include "store/dupe_list.h"

namespace rendo {

namespace {

// A short list is searched from its start: an index pays from here on.
constexpr size_t kIndexFrom = 8;

}  // namespace

void DupeList::add(uint32_t tag, uint32_t count) {
  if (index_.empty()) {
    for (DupeEntry& entry : entries_) {
      if (entry.tag == tag) {
        entry.dupes += count;
        return;
      }
    }
    entries_.push_back({tag, count});
    if (entries_.size() >= kIndexFrom) rebuild_index(4 * kIndexFrom);
    return;
  }
  const size_t mask = index_.size() - 1;
  for (size_t i = slot_of(tag, mask); index_[i] != 0; i = (i + 1) & mask) {
    DupeEntry& entry = entries_[index_[i] - 1];
    if (entry.tag == tag) {
      entry.dupes += count;
      return;
    }
  }
  entries_.push_back({tag, count});
  // At most three quarters of the slots in use keep the probes short.
  if (4 * entries_.size() > 3 * index_.size()) {
    rebuild_index(2 * index_.size());
  } else {
    index_entry(static_cast<uint32_t>(entries_.size()));
  }
}

void DupeList::index_entry(uint32_t position) {
  const size_t mask = index_.size() - 1;
  size_t i = slot_of(entries_[position - 1].tag, mask);
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = position;
}

void DupeList::rebuild_index(size_t slots) {
  index_.assign(slots, 0);
  for (size_t i = 0; i < entries_.size(); ++i) {
    index_entry(static_cast<uint32_t>(i + 1));
  }
}

}  // namespace rendo
