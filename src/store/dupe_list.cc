#include "store/dupe_list.h"

namespace rendo {

namespace {

constexpr size_t kFirstSlots = 8;

}  // namespace

size_t DupeList::find(uint32_t tag) const {
  size_t i = slot_of(tag);
  // A free key is the tag of no entry, narrow or wide.
  while (slots_[i].key != kFree && tag_of(slots_[i].key) != tag) {
    if (++i == slots_.size()) i = 0;
  }
  return i;
}

void DupeList::add(uint32_t tag, uint32_t count) {
  if (!slots_.empty()) {
    Slot& slot = slots_[find(tag)];
    if (slot.key != kFree) {
      slot.dupes += count;
      return;
    }
  }
  // Up to seven eighths of the slots in use: a probe past the first slot
  // mostly reads on in the same cache line, and a list of a hub's thousands
  // of areas stays small. What may fail to get memory comes first, so that
  // a failure leaves the list as it was.
  if (!wide_ && (tag >= kNarrowTags || size_ >= kNarrowTags)) widen();
  if (8 * (size_ + 1) > 7 * slots_.size()) grow();
  if (wide_) {
    if (order_.size() == order_.capacity()) {
      order_.reserve(order_.size() + order_.size() / 2 + 4);
    }
    order_.push_back(tag);
  }
  slots_[find(tag)] = Slot{wide_ ? tag : tag | size_ << 16, count};
  ++size_;
}

void DupeList::grow() {
  const size_t size = slots_.empty() ? kFirstSlots : slots_.size() * 3 / 2;
  std::vector<Slot> old(size, Slot{kFree, 0});
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.key != kFree) slots_[find(tag_of(slot.key))] = slot;
  }
}

void DupeList::widen() {
  std::vector<uint32_t> order(size_);
  order.reserve(size_ + size_ / 2 + 4);
  for (Slot& slot : slots_) {
    if (slot.key != kFree) order[slot.key >> 16] = slot.key & 0xFFFF;
  }
  // Nothing below can fail: the slots keep their places, as the hash is
  // of the tag alone.
  for (Slot& slot : slots_) {
    if (slot.key != kFree) slot.key &= 0xFFFF;
  }
  order_.swap(order);
  wide_ = true;
}

std::vector<DupeEntry> DupeList::entries() const {
  std::vector<DupeEntry> entries(size_);
  if (wide_) {
    for (size_t i = 0; i < size_; ++i) {
      entries[i] = DupeEntry{order_[i], slots_[find(order_[i])].dupes};
    }
  } else {
    for (const Slot& slot : slots_) {
      if (slot.key != kFree) {
        entries[slot.key >> 16] = DupeEntry{slot.key & 0xFFFF, slot.dupes};
      }
    }
  }
  return entries;
}

}  // namespace rendo
