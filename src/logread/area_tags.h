// The area tags a reading thread has met, by a small id, each with the slot
// of the current segment's counts. An echomail line's tag is looked up here
// once; the first sixteen bytes of a tag (nearly every tag has no more) are
// kept in the entry as two words, so that a lookup compares them without
// reading the text, and the segment's slot stands beside them, so that the
// counts are one load further on. Tags are kept as written, in any case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/text_ids.h"

namespace rendo {

class AreaTags {
 public:
  // A tag's first sixteen bytes, zero after its end.
  struct Key {
    uint64_t w0 = 0, w1 = 0;
  };
  struct Entry {
    uint64_t w0, w1;
    uint32_t len;  // 0: a free entry
    uint32_t id;   // in the order first met
    uint32_t stamp;
    uint32_t slot;  // while stamp is the segment's: its index in the counts
  };

  AreaTags();

  static Key key_of(std::string_view tag) {
    Key k;
    std::memcpy(&k.w0, tag.data(), tag.size() < 8 ? tag.size() : 8);
    if (tag.size() > 8) {
      std::memcpy(&k.w1, tag.data() + 8, tag.size() < 16 ? tag.size() - 8 : 8);
    }
    return k;
  }
  // The hash the table files `tag` under. A tag of up to sixteen bytes
  // (the words of its key) takes two multiplications side by side, so that
  // a scanner can fetch its entry early; a longer one mixes its further
  // bytes, as eight-byte words zero-padded, into a TextHash after them.
  static uint32_t hash_of(std::string_view tag);
  // hash_of a tag of up to sixteen bytes, from its key.
  static uint32_t short_hash(const Key& k) {
    return static_cast<uint32_t>(key_mix(k) >> 32);
  }

  // The entry of the tag of `len` bytes whose key is `k` and hash `h`, or
  // nullptr; `text` is read only beyond its first sixteen bytes. The entry
  // stays where it is until the next add().
  Entry* find(const Key& k, size_t len, uint32_t h, const char* text) {
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Entry& e = entries_[i];
      if (e.w0 == k.w0 && e.w1 == k.w1 && e.len == len &&
          (len <= 16 || same_tail(e.id, text, len))) {
        return &e;
      }
      if (e.len == 0) return nullptr;
    }
  }
  // Adds `tag` (not in the table; hash `h`) with the next id. Throws
  // std::bad_alloc when the memory cannot be had.
  Entry& add(std::string_view tag, const Key& k, uint32_t h);
  // Starts loading the entry a tag of hash `h` is looked for in first.
  void prefetch(uint32_t h) const { __builtin_prefetch(&entries_[h & mask_]); }
  std::string_view text(uint32_t id) const { return texts_.text(id); }
  size_t size() const { return texts_.size(); }
  size_t text_bytes() const { return texts_.text_bytes(); }
  // Every entry's stamp back to 0, none the current segment's.
  void forget_stamps();
  void clear();

 private:
  static uint64_t key_mix(const Key& k) {
    return k.w0 * 0x9e3779b97f4a7c15ull + k.w1 * 0xc2b2ae3d27d4eb4full;
  }
  bool same_tail(uint32_t id, const char* text, size_t len) const {
    return std::memcmp(texts_.data() + texts_.start(id) + 16, text + 16,
                       len - 16) == 0;
  }
  void grow();

  std::vector<Entry> entries_;  // a power of two, at most half in use
  size_t mask_;                 // entries_.size() - 1
  TextList texts_;
};

}  // namespace rendo
