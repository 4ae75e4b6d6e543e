/*
 * Gives each distinct text a small id, with the bytes in one shared buffer and a hash table of
 * slots pointing into it. A lookup that reaches a free slot hands that slot to add, which stores
 * the text and then fills it. The slot count stays a power of two, as the masks need.
 */
#include "store/text_ids.h"

#include <new>

namespace rendo {

TextIds::TextIds() { clear(); }

uint32_t TextList::add(std::string_view text) {
  if (texts_.size() + text.size() > UINT32_MAX) throw std::bad_alloc();
  const uint32_t id = static_cast<uint32_t>(size());
  const size_t at = texts_.size();
  texts_.append(text);
  try {
    starts_.push_back(static_cast<uint32_t>(texts_.size()));
  } catch (...) {
    // Takes the bytes back, so that the next text still begins where the last one ends.
    texts_.resize(at);
    throw;
  }
  return id;
}

uint32_t TextIds::add(std::string_view text, uint32_t hash, size_t slot,
                      bool* added) {
  const uint32_t id = texts_.add(text);
  slots_[slot] =
      Slot{hash, id, texts_.start(id), static_cast<uint32_t>(text.size())};
  // Keeps at least half the slots free, so that every probe meets an empty one and stops; the 33rd
  // text turns 64 slots into 128.
  if (2 * size() > slots_.size()) grow();
  *added = true;
  return id;
}

void TextIds::grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty, 0, 0});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.id == kEmpty) continue;
    size_t i = s.hash & mask;
    while (slots_[i].id != kEmpty) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void TextIds::clear() {
  slots_.assign(64, Slot{0, kEmpty, 0, 0});
  texts_.clear();
}

}  // namespace rendo
