/*
 * Fills and grows an open-addressing hash table with linear probing, whose entries refer by id to
 * texts kept in a list. Growing keeps ids, stamps and slots; clearing starts the ids again.
 */
#include "logread/area_tags.h"

namespace rendo {

AreaTags::AreaTags() { clear(); }

uint32_t AreaTags::hash_of(std::string_view tag) {
  const Key k = key_of(tag);
  if (tag.size() <= 16) return short_hash(k);
  TextHash h;
  h.word(key_mix(k));
  for (size_t i = 16; i < tag.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, tag.data() + i, tag.size() - i < 8 ? tag.size() - i : 8);
    h.word(w);
  }
  return h.value(tag.size());
}

AreaTags::Entry& AreaTags::add(std::string_view tag, const Key& k, uint32_t h) {
  // The table grows first: should the text then find no memory, the table
  // is only roomier.
  if (2 * (size() + 1) > entries_.size()) grow();
  const uint32_t id = texts_.add(tag);
  size_t i = h & mask_;
  while (entries_[i].len != 0) i = (i + 1) & mask_;
  // A tag must not be empty, as len 0 marks a free entry.
  entries_[i] = Entry{k.w0, k.w1, static_cast<uint32_t>(tag.size()), id, 0, 0};
  return entries_[i];
}

void AreaTags::grow() {
  // The 33rd tag is the first to grow it: 2 * 33 exceeds 64.
  std::vector<Entry> old(entries_.size() * 2, Entry{0, 0, 0, 0, 0, 0});
  old.swap(entries_);
  mask_ = entries_.size() - 1;
  const size_t mask = mask_;
  for (const Entry& e : old) {
    if (e.len == 0) continue;
    // Entries do not hold their hash, so it is taken anew from the text.
    size_t i = hash_of(text(e.id)) & mask;
    while (entries_[i].len != 0) i = (i + 1) & mask;
    entries_[i] = e;
  }
}

void AreaTags::forget_stamps() {
  for (Entry& e : entries_) e.stamp = 0;
}

void AreaTags::clear() {
  entries_.assign(64, Entry{0, 0, 0, 0, 0, 0});
  mask_ = entries_.size() - 1;
  texts_.clear();
}

}  // namespace rendo
