// The index by which the store's tables, and the texts of the readers,
// find their keys: open addressing over hashes of the ASCII-folded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace rendo {

// Open-addressing index from key to table position. It keeps its own copy
// of the keys, so that a lookup reads only the index and not the records.
// Probing meets entries in the order they were inserted, so among
// equivalent keys the one inserted first is found.
class KeyIndex {
 public:
  KeyIndex(int capacity, size_t check_pos);
  static uint32_t hash(std::string_view key);  // of the ASCII-folded bytes
  bool equivalent(std::string_view a, std::string_view b) const;
  void clear();
  // a == b for texts of the same length, a word at a time.
  static bool same_bytes(std::string_view a, std::string_view b);
  // Throws std::bad_alloc when the keys no longer fit.
  void insert(std::string_view key, uint32_t hash, int position);
  // The position of the first key inserted that is equivalent to `key`
  // (whose hash is h), or -1.
  int find(std::string_view key, uint32_t h) const {
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position < 0) return -1;
      if (slot.hash == h &&
          equivalent(std::string_view(keys_.data() + slot.key_at, slot.key_len),
                     key)) {
        return slot.position;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t position;  // -1: empty
    uint32_t key_at;   // in keys_
    uint32_t key_len;
  };
  size_t check_pos_;
  uint32_t mask_;
  std::vector<Slot> slots_;
  std::string keys_;
};

// Inline: a lookup runs for every counted log line.

inline uint32_t KeyIndex::hash(std::string_view key) {
  // Eight bytes at a time, each with bit 5 set: that makes 'A'-'Z' equal to
  // 'a'-'z' (and a few other pairs, which the comparison tells apart).
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  constexpr uint64_t kBit5 = 0x2020202020202020ull;
  const char* p = key.data();
  const size_t n = key.size();
  uint64_t h = n * kMul;
  uint64_t w = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      h = (h ^ (w | kBit5)) * kMul;
    }
    // The last eight bytes, overlapping the word before when n is not a
    // multiple of eight.
    std::memcpy(&w, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    w = first | static_cast<uint64_t>(last) << 32;
  } else {
    for (size_t i = 0; i < n; ++i) {
      w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
  }
  h = (h ^ (w | kBit5)) * kMul;
  return static_cast<uint32_t>(h ^ (h >> 29) ^ (h >> 47));
}

// a == b for texts of the same length, a word at a time.
inline bool KeyIndex::same_bytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  uint64_t x, y;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return x == y;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool KeyIndex::equivalent(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (check_pos_ < a.size() && a[check_pos_] != b[check_pos_]) return false;
  // Readers mostly look up the very text that was stored.
  return same_bytes(a, b) || equal_folded(a, b);
}

}  // namespace rendo
