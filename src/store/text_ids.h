// Texts kept once each, by a small id: the tags of the duplicate lists, and
// the addresses and dates a reading thread has met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_index.h"

namespace rendo {

// Mixes the eight-byte words of a text into its TextIds hash: the words in
// order, the last one with zero bytes after the text, so that a scanner
// that has the words at hand need not read the text again.
class TextHash {
 public:
  void word(uint64_t w) { h_ = (h_ ^ w) * kMul; }
  // The length comes last, as a scanner knows it only at the text's end.
  uint32_t value(size_t length) const {
    const uint64_t h = (h_ ^ length) * kMul;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  static uint32_t of(std::string_view text) {
    TextHash h;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      h.word(w);
    }
    if (i < text.size()) {
      uint64_t w = 0;
      std::memcpy(&w, text.data() + i, text.size() - i);
      h.word(w);
    }
    return h.value(text.size());
  }

 private:
  static constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  uint64_t h_ = kMul;
};

// Texts by ids 0, 1, ... in the order added, all in one buffer: a string
// each would cost a table of thousands of short texts several times their
// length.
class TextList {
 public:
  // Adds `text` as the next id. Throws std::bad_alloc when the memory
  // cannot be had, the list left as it was.
  uint32_t add(std::string_view text);
  std::string_view text(uint32_t id) const {
    return std::string_view(texts_.data() + starts_[id],
                            starts_[id + 1] - starts_[id]);
  }
  // Where text(id) begins in the buffer.
  uint32_t start(uint32_t id) const { return starts_[id]; }
  const char* data() const { return texts_.data(); }
  size_t size() const { return starts_.size() - 1; }
  size_t text_bytes() const { return texts_.size(); }
  void clear() {
    starts_.assign(1, 0);
    texts_.clear();
  }

 private:
  std::vector<uint32_t> starts_{0};  // where each text begins, then the end
  std::string texts_;
};

// Exact texts (bytes compared with case) to ids 0, 1, ... in the order
// first seen.
class TextIds {
 public:
  TextIds();
  // The id of `text`; a new text gets the next id and *added is set.
  // Throws std::bad_alloc when the memory for a new text cannot be had.
  uint32_t intern(std::string_view text, bool* added) {
    return intern(text, TextHash::of(text), added);
  }
  // The same, with TextHash::of(text) at hand.
  uint32_t intern(std::string_view text, uint32_t h, bool* added) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.id == kEmpty) return add(text, h, i, added);
      if (slot.hash == h && slot.len == text.size() &&
          KeyIndex::same_bytes(
              std::string_view(texts_.data() + slot.at, slot.len), text)) {
        *added = false;
        return slot.id;
      }
    }
  }
  uint32_t intern(std::string_view text) {
    bool added;
    return intern(text, &added);
  }
  std::string_view text(uint32_t id) const { return texts_.text(id); }
  size_t size() const { return texts_.size(); }
  size_t text_bytes() const { return texts_.text_bytes(); }
  void clear();

 private:
  // The text's place is in the slot too, so that a lookup reads the slot
  // and the text, nothing else.
  struct Slot {
    uint32_t hash;
    uint32_t id;  // kEmpty when free
    uint32_t at;
    uint32_t len;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  uint32_t add(std::string_view text, uint32_t hash, size_t slot, bool* added);
  void grow();

  std::vector<Slot> slots_;
  TextList texts_;
};

}  // namespace rendo
