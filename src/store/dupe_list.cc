#include "store/dupe_list.h"

namespace rendo {

namespace {

constexpr size_t kFirstSlots = 8;

}  // namespace

size_t DupeList::find(uint32_t tag) const {
  size_t i = slot_of(tag);
  while (slots_[i].tag != tag && slots_[i].tag != kFree) {
    if (++i == slots_.size()) i = 0;
  }
  return i;
}

void DupeList::add(uint32_t tag, uint32_t count) {
  if (!slots_.empty()) {
    DupeEntry& slot = slots_[find(tag)];
    if (slot.tag == tag) {
      slot.dupes += count;
      return;
    }
  }
  // Up to seven eighths of the slots in use: a probe past the first slot
  // mostly reads on in the same cache line, and a list of a hub's thousands
  // of areas stays small. What may fail to get memory comes first, so that
  // a failure leaves the list as it was.
  if (8 * (order_.size() + 1) > 7 * slots_.size()) grow();
  if (order_.size() == order_.capacity()) {
    order_.reserve(order_.size() + order_.size() / 2 + 4);
  }
  order_.push_back(tag);
  slots_[find(tag)] = DupeEntry{tag, count};
}

void DupeList::grow() {
  const size_t size = slots_.empty() ? kFirstSlots : slots_.size() * 3 / 2;
  std::vector<DupeEntry> old(size, DupeEntry{kFree, 0});
  old.swap(slots_);
  for (const DupeEntry& entry : old) {
    if (entry.tag != kFree) slots_[find(entry.tag)] = entry;
  }
}

std::vector<DupeEntry> DupeList::entries() const {
  std::vector<DupeEntry> entries;
  entries.reserve(order_.size());
  for (uint32_t tag : order_) entries.push_back(slots_[find(tag)]);
  return entries;
}

}  // namespace rendo
