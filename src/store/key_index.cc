/*
 * Sets up and fills the slots that KeyIndex::find probes; the table never grows, so the capacity
 * given at construction must hold.
 */
#include "store/key_index.h"

#include <algorithm>
#include <new>

namespace rendo {

KeyIndex::KeyIndex(int capacity, size_t check_pos) : check_pos_(check_pos) {
  // A power of two for the mask, and at least twice the capacity so that probes meet a free slot:
  // 4096 gives 8192.
  uint32_t size = 16;
  while (size < static_cast<uint32_t>(capacity) * 2) size *= 2;
  mask_ = size - 1;
  slots_.assign(size, Slot{0, -1, 0, 0});
}

void KeyIndex::clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{0, -1, 0, 0});
  keys_.clear();
}

void KeyIndex::insert(std::string_view key, uint32_t hash, int position) {
  // Checked before anything changes, as key_at has only 32 bits.
  if (keys_.size() + key.size() > UINT32_MAX) throw std::bad_alloc();
  const uint32_t key_at = static_cast<uint32_t>(keys_.size());
  keys_.append(key);
  uint32_t i = hash & mask_;
  while (slots_[i].position >= 0) i = (i + 1) & mask_;
  slots_[i] = Slot{hash, position, key_at, static_cast<uint32_t>(key.size())};
}

}  // namespace rendo
