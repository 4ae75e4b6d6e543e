// A chunk of a log counted on its own, ahead of the store: what its lines
// add to each area, address and day, which keys they use first and where,
// and what they print. Reading a log is cutting it into chunks, tallying
// them (on as many threads as there are processors) and merging the
// tallies into the store in file order (log_merge.h), which then holds
// exactly what counting line by line would have left.
//
// A chunk begins where a line begins but in the middle of a run, so its
// first lines count into what the chunk before left: the day, the origin
// of the last packet, the kind of run the last totals line told. A tally
// keeps such counts apart, under "inherited" entries that the merge
// resolves once it knows.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "logread/area_tags.h"
#include "logread/log_event.h"
#include "logread/log_scan.h"
#include "platform/text_mode.h"
#include "store/store.h"
#include "store/text_ids.h"

namespace rendo {

// Where in a chunk something happens: the piece's index times four plus
// the step within the line, so that two uses of one line keep their order.
using Seq = uint64_t;
inline constexpr Seq piece_seq(uint64_t piece, int step) {
  return piece * 4 + static_cast<Seq>(step);
}
inline constexpr uint64_t seq_piece(Seq seq) { return seq / 4; }

// The counters of one area, address or day that a chunk adds, and where
// the chunk first used it.
struct AreaCount {
  Seq first;
  uint32_t id;  // the worker's area id
  uint32_t echo_in = 0, echo_sent = 0, dupes = 0;
  // The inbound count of the day the area was last counted on (a slot of
  // the segment's days), not in AreaDayCount: days change seldom within a
  // chunk, and most areas of a chunk are counted on one day only.
  int32_t day = -1;
  uint32_t day_in = 0;
};

struct NodeCount {
  uint32_t id;  // the worker's address id, or kInheritedNode
  Seq first;    // for kInheritedNode: its first echomail line
  uint32_t echo_in = 0, echo_sent = 0, dupes = 0;
  uint32_t packet_bytes = 0, packets = 0, packet_bytes_to = 0;
  uint32_t net_in = 0, net_out = 0;
};

// The counters of a day (DateStats from first_time on).
struct DayCount {
  std::string date;  // empty for the inherited day
  Seq first = 0;
  uint32_t first_time = kNoTimeYet, last_time = 0;
  uint32_t echo_in = 0, echo_sent = 0, dupes = 0;
  uint32_t bundle_bytes = 0, bundles = 0, packet_bytes = 0, packets = 0;
  uint32_t run_time = 0, runs = 0, net_in = 0, net_out = 0;
  uint32_t toss_time = 0, scan_time = 0, toss_scan_time = 0;
};

// The inbound count of an area on a day before the last it was counted on.
struct AreaDayCount {
  uint32_t area;  // index into Segment::areas
  uint32_t day;   // index into Segment::days
  uint32_t echo_in;
};

struct PairCount {
  uint32_t node;  // index into Segment::nodes
  uint32_t area;  // index into Segment::areas
  uint32_t dupes;
};

struct UnusualTime {
  Seq seq;
  uint32_t seconds;
};

// The lines of a chunk before its first Begin or End line, or from there
// on. The first part counts into the inherited day; without a day (no log
// line or history has named one yet) its lines count nothing at all.
inline constexpr size_t kNoSlot = static_cast<size_t>(-1);

struct Segment {
  std::vector<AreaCount> areas;  // in the order of first use
  std::vector<NodeCount> nodes;  // in the order of first use
  std::vector<DayCount> days;    // the inherited day, or named days
  std::vector<AreaDayCount> area_days;
  // Each line's duplicates, in the order of the lines: the duplicate
  // lists add up a pair's counts themselves.
  std::vector<PairCount> pairs;
  std::vector<UnusualTime> unusual;
  // The slot in `nodes` of kInheritedNode, or kNoSlot.
  size_t inherited_node = kNoSlot;
  // The seconds of an End line met before any totals line of the chunk:
  // which of the three run times they add to is what the chunk before left.
  int32_t inherited_kind_day = -1;
  uint32_t inherited_kind_seconds = 0;
  // The prefix's first packet, bundle or netmail line, which would count
  // into the inherited day (its first echomail line is where its first
  // area was used): where a day carried from the history's ledger is had.
  Seq first_dated = UINT64_MAX;
  void clear();

  // Where the first line that counts into the inherited day stands.
  Seq first_counting() const {
    return areas.empty() ? first_dated : std::min(first_dated, areas[0].first);
  }
};

// A worker's address id standing for the origin the chunk before left.
inline constexpr uint32_t kInheritedNode = UINT32_MAX;
// The state the chunk before left, where a tally cannot know it.
inline constexpr int32_t kInherited = -2;

struct ChunkTally {
  Segment prefix;  // before the first Begin or End line
  Segment body;    // from the first Begin or End line on
  bool has_body = false;

  // What each of the chunk's pieces adds to bytes_read: a piece is at most
  // kLogPieceMax bytes and a line end.
  std::vector<uint16_t> piece_bytes;
  uint64_t piece_count() const { return piece_bytes.size(); }

  // The worker's new texts, in id order; its ids start afresh first when
  // reset_* is set. An area tag may stand in any case: one area can have
  // several ids.
  std::vector<std::string> new_areas, new_nodes;
  bool reset_areas = false, reset_nodes = false;

  // What the chunk leaves for the next: a body day index, an address id,
  // -1 (no origin) or kInherited; a run kind 0-3 or kInherited.
  int32_t end_day = kInherited;
  int64_t end_origin = kInherited;
  int32_t end_run_kind = kInherited;

  void clear();
};

// Tallies the pieces of chunk after chunk for one worker.
class Tallier {
 public:
  static constexpr size_t kMostPieces = 128 * 1024;
  static_assert(kLogPieceMax + 2 <= UINT16_MAX, "a piece's bytes in 16 bits");

  // At most about this many area tags and as many addresses are
  // remembered before the ids start afresh, so that a log of endless
  // distinct texts cannot make a worker grow without bound.
  explicit Tallier(size_t most_keys);

  // Starts tallying into `tally`, which is emptied.
  void start(ChunkTally* tally);
  // One piece (as the parser takes it), with what it adds to bytes_read.
  // False once the chunk holds kMostPieces pieces: the rest of it is left to
  // the merge, so that a tally's memory stays bounded.
  bool piece(std::string_view text, uint32_t bytes) {
    std::vector<uint16_t>& pieces = tally_->piece_bytes;
    pieces.push_back(static_cast<uint16_t>(bytes));
    const uint64_t piece = piece_index_++;
    // Only an echomail line is worth the call of the scan for its shape.
    if (text.size() < 13 || text[0] != '+' || !vorn_echomail(text, piece)) {
      other_piece(text, piece);
    }
    return pieces.size() < kMostPieces;
  }
  // The line that begins at `at` in a block of raw log data ending at `end`
  // (CR LF not yet taken as LF), when it is an echomail line in the shape
  // Vorn writes and the block holds it whole: counted as piece() counts it,
  // and its length, line end included, returned; *more as piece() returns.
  // 0 for every other line, which is then left to piece(). Saves finding
  // the line's end before scanning it, for the lines most of a log is.
  [[gnu::always_inline]] size_t echomail_line(const char* at, const char* end,
                                              bool* more);
  // Ends the chunk: `tally` is complete.
  void finish();

 private:
  // The slot of each id in the current segment, valid while its stamp is
  // the segment's.
  struct SlotOf {
    uint32_t stamp;
    uint32_t slot;
  };

  Segment& segment() { return *segment_; }
  // Counts an echomail line in the shape Vorn writes, scanning it once;
  // false for every other line, which the decoder then reads.
  bool vorn_echomail(std::string_view text, uint64_t piece);
  // What scan_vorn takes from a line's tag.
  struct ScannedTag {
    size_t len;
    AreaTags::Key key;
    uint32_t hash;  // AreaTags::hash_of the tag
  };
  // Scans "+ E TAG ..... 12 (Sent=24) (Dupes=1" at p, reading no byte at
  // or past `end`: the tag as written (beyond 16 bytes in fast_tag_), and
  // the numbers. The tag is not upper-cased: the ids of one area in other
  // cases count into the one area, which the merge finds by the
  // upper-cased text. Returns where the last number ends, or nullptr for
  // any other shape (scan_echomail reads every shape, and this one the
  // same).
  [[gnu::always_inline]] const char* scan_vorn(const char* p, const char* end,
                                               ScannedTag* tag, uint32_t n[3]);
  // scan_vorn for the usual line, a tag shorter than kFastTagMax, counts of up
  // to four digits, with kRoomyBytes readable at `at`, where "+ E "
  // stands: no test for the end of the data. nullptr for every other
  // line, which scan_vorn then reads with care.
  static constexpr ptrdiff_t kRoomyBytes = 128;
  [[gnu::always_inline]] const char* scan_vorn_roomy(const char* at,
                                                     ScannedTag* tag,
                                                     uint32_t n[3]);
  void other_piece(std::string_view text, uint64_t piece);
  // The slot of the tag scan_vorn took, whose text beyond its first
  // sixteen bytes is in fast_tag_.
  uint32_t area_slot(const ScannedTag& tag, Seq seq) {
    AreaTags::Entry* e = areas_.find(tag.key, tag.len, tag.hash, fast_tag_);
    if (e == nullptr) {
      std::memcpy(fast_tag_, &tag.key, 16);
      e = &new_area(std::string_view(fast_tag_, tag.len), tag.key, tag.hash);
    }
    return e->stamp == stamp_ ? e->slot : first_area_use(*e, seq);
  }
  // A tag upper-cased by a slower path.
  uint32_t area_slot(std::string_view tag, Seq seq) {
    const AreaTags::Key key = AreaTags::key_of(tag);
    const uint32_t hash = AreaTags::hash_of(tag);
    AreaTags::Entry* e = areas_.find(key, tag.size(), hash, tag.data());
    if (e == nullptr) e = &new_area(tag, key, hash);
    return e->stamp == stamp_ ? e->slot : first_area_use(*e, seq);
  }
  AreaTags::Entry& new_area(std::string_view tag, const AreaTags::Key& key,
                            uint32_t hash);
  uint32_t first_area_use(AreaTags::Entry& e, Seq seq);
  uint32_t node_slot(uint32_t id, Seq seq);
  uint32_t node_slot(std::string_view address, Seq seq);
  uint32_t local_slot(Seq seq);
  uint32_t origin_slot(Seq seq, bool echomail);
  uint32_t day_slot(std::string_view date, Seq seq);
  void next_stamp();
  // Hands the current segment's area and address counts to the tally.
  void end_segment();
  void begin_body();
  [[gnu::always_inline]] void count_echomail(uint32_t area, const uint32_t n[3],
                                             uint64_t piece);
  void apply(const DecodedLine& line, uint64_t piece);
  void set_origin(int64_t origin) {
    origin_ = origin;
    echo_node_ = kNoSlot;
  }

  size_t most_keys_;
  ChunkTally* tally_ = nullptr;
  Segment* segment_ = nullptr;  // the tally's prefix, or its body once begun
  // The current segment's area and address counts, kept here until it
  // ends: they change at nearly every line, and memory the merge has read
  // since this thread last wrote it costs a miss at each first write on a
  // machine of many processors (a tally's records go round between
  // threads).
  std::vector<AreaCount> areas_now_;
  std::vector<NodeCount> nodes_now_;
  AreaTags areas_;
  TextIds nodes_;
  std::vector<SlotOf> node_slots_;
  // Addresses looked up last, newest first; kNone: none there yet.
  struct RecentNode {
    static constexpr size_t kMost = 23;
    static constexpr size_t kNone = SIZE_MAX;
    size_t len = kNone;
    char text[kMost];
    uint32_t id;
  };
  RecentNode recent_nodes_[2];
  uint32_t stamp_ = 0;
  uint32_t local_id_ = UINT32_MAX;  // "local/unk", once interned
  TextIds days_;                    // the body's dates
  // The parser state within the chunk.
  int32_t day_ = 0;  // a slot of the current segment's days
  int64_t origin_ = kInherited;
  int32_t run_kind_ = kInherited;
  // The slot echomail counts for while the origin stays, or kNoSlot.
  size_t echo_node_ = kNoSlot;
  uint64_t piece_index_ = 0;
  std::string tag_buffer_;
  // The tag of the line as written, where scan_vorn copies it.
  char fast_tag_[kFastTagMax];
};

// The high bit of the first byte below 0x21 in w (a blank or a control
// byte), and perhaps of later bytes.
inline uint64_t below_0x21(uint64_t w) {
  return (w - kOnes * 0x21) & ~w & kHighBits;
}

// The bytes at p (sixteen readable) up to the first below 0x21, at most
// sixteen of them, as two words zero after them; returns how many (16 also
// when the tag runs on).
inline size_t tag_words(const char* p, uint64_t* w0, uint64_t* w1) {
  const uint64_t a = load8(p), b = load8(p + 8);
  if (const uint64_t low = below_0x21(a)) {
    const size_t len = std::countr_zero(low) >> 3;
    *w0 = len == 0 ? 0 : low_bytes(a, len);
    *w1 = 0;
    return len;
  }
  *w0 = a;
  if (const uint64_t low = below_0x21(b)) {
    const size_t len = 8 + (std::countr_zero(low) >> 3);
    *w1 = b & ((uint64_t{1} << (8 * (len - 8))) - 1);
    return len;
  }
  *w1 = b;
  return 16;
}

inline const char* Tallier::scan_vorn_roomy(const char* at, ScannedTag* tag,
                                            uint32_t n[3]) {
  const char* p = at + 4;
  uint64_t w0, w1;
  size_t len = tag_words(p, &w0, &w1);
  if (len == 0) return nullptr;
  uint32_t tag_hash;
  if (len < 16) {
    tag_hash = AreaTags::short_hash(AreaTags::Key{w0, w1});
  } else {
    // A longer tag goes on into fast_tag_ a word at a time.
    std::memcpy(fast_tag_, &w0, 8);
    std::memcpy(fast_tag_ + 8, &w1, 8);
    for (;;) {
      if (len + 8 > kFastTagMax) return nullptr;
      const uint64_t w = load8(p + len);
      const uint64_t low = below_0x21(w);
      std::memcpy(fast_tag_ + len, &w, 8);
      const size_t k = low != 0 ? std::countr_zero(low) >> 3 : 8;
      len += k;
      if (k < 8) break;
    }
    tag_hash = AreaTags::hash_of(std::string_view(fast_tag_, len));
  }
  if (p[len] != ' ') return nullptr;
  // The tag's place in the table loads while the numbers are read.
  areas_.prefetch(tag_hash);
  p += len + 1;
  if (*p == '.') {
    for (;;) {
      if (const uint64_t other = load8(p) ^ (kOnes * '.')) {
        p += std::countr_zero(other) >> 3;
        break;
      }
      p += 8;
      if (p - at > 64) return nullptr;
    }
    if (*p == ' ') ++p;
  }
  // A count of one to four digits, as the counts of a line nearly always
  // are; any other is read with care.
  auto count = [&p](uint32_t* value) {
    const uint64_t d = load8(p) - kOnes * '0';
    const uint64_t not_digit = (d | (d + kOnes * 0x76)) & kHighBits;
    const unsigned k = static_cast<unsigned>(std::countr_zero(not_digit)) >> 3;
    if (k - 1 >= 4) return false;
    // The digits moved to the top of four bytes, then combined in pairs.
    uint32_t v = static_cast<uint32_t>(d) << (8 * (4 - k));
    v = (v * 10 + (v >> 8)) & 0x00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0xFFFFu;
    *value = v;
    p += k;
    return true;
  };
  constexpr uint64_t kSent = literal_word(" (Sent=");
  constexpr uint64_t kDupes = literal_word(") (Dupes");
  if (!count(&n[0]) || (load8(p) ^ kSent) << 8 != 0) return nullptr;
  p += 7;
  if (!count(&n[1]) || load8(p) != kDupes || p[8] != '=') return nullptr;
  p += 9;
  // Most lines have no duplicates: "0)" is told at once.
  if (static_cast<uint16_t>(load8(p)) ==
      static_cast<uint16_t>(literal_word("0)"))) {
    n[2] = 0;
    ++p;
  } else if (!count(&n[2])) {
    return nullptr;
  }
  tag->len = len;
  tag->key = AreaTags::Key{w0, w1};
  tag->hash = tag_hash;
  return p;
}

inline const char* Tallier::scan_vorn(const char* p, const char* end,
                                      ScannedTag* tag, uint32_t n[3]) {
  if (end - p < 13 || !starts_with_short(p, "+ E ")) return nullptr;
  if (end - p >= kRoomyBytes) {
    if (const char* q = scan_vorn_roomy(p, tag, n)) return q;
  }
  p += 4;
  // The tag runs up to the first byte below 0x21, which must be a blank.
  // The lines that come here are few (near a block's end, other shapes):
  // it is taken byte by byte.
  size_t len = 0;
  for (; len < kFastTagMax && p + len < end; ++len) {
    if (static_cast<unsigned char>(p[len]) <= 0x20) break;
    fast_tag_[len] = p[len];
  }
  if (len == 0 || len >= kFastTagMax) return nullptr;
  if (p + len >= end || p[len] != ' ') return nullptr;
  const std::string_view text(fast_tag_, len);
  const AreaTags::Key key = AreaTags::key_of(text);
  const uint32_t tag_hash = AreaTags::hash_of(text);
  p += len + 1;
  // The tag's place in the table loads while the numbers are read.
  areas_.prefetch(tag_hash);
  // Dots (perhaps none), at most one blank, then the numbers.
  if (p < end && *p == '.') {
    for (;;) {
      if (end - p < 8) {
        while (p < end && *p == '.') ++p;
        break;
      }
      const uint64_t other = load8(p) ^ (kOnes * '.');
      if (other != 0) {
        p += std::countr_zero(other) >> 3;
        break;
      }
      p += 8;
    }
    if (p < end && *p == ' ') ++p;
  }
  p = scan_short_digits(p, end, &n[0]);
  if (p == nullptr || end - p < 8 || !starts_with_short(p, " (Sent=")) {
    return nullptr;
  }
  p = scan_short_digits(p + 7, end, &n[1]);
  if (p == nullptr || end - p < 9 || !starts_with_short(p, ") (Dupes") ||
      p[8] != '=') {
    return nullptr;
  }
  p = scan_short_digits(p + 9, end, &n[2]);
  if (p == nullptr) return nullptr;
  tag->len = len;
  tag->key = key;
  tag->hash = tag_hash;
  return p;
}

inline bool Tallier::vorn_echomail(std::string_view text, uint64_t piece) {
  ScannedTag tag;
  uint32_t n[3];
  if (scan_vorn(text.data(), text.data() + text.size(), &tag, n) == nullptr) {
    return false;
  }
  count_echomail(area_slot(tag, piece_seq(piece, 0)), n, piece);
  return true;
}

inline size_t Tallier::echomail_line(const char* at, const char* end,
                                     bool* more) {
  ScannedTag tag;
  uint32_t n[3];
  const char* p = scan_vorn(at, end, &tag, n);
  // The line must end right after the duplicates' count, and be short
  // enough to be one piece.
  if (p == nullptr || end - p < 3 || p[0] != ')') return 0;
  const size_t text = p + 1 - at;  // without the line end
  size_t bytes;
  if (p[1] == '\n') {
    bytes = text + 1;
  } else if (p[1] == '\r' && p[2] == '\n') {
    bytes = text + 2;
  } else {
    return 0;
  }
  if (text >= kLogPieceMax) return 0;
  std::vector<uint16_t>& pieces = tally_->piece_bytes;
  pieces.push_back(static_cast<uint16_t>(bytes));
  const uint64_t piece = piece_index_++;
  count_echomail(area_slot(tag, piece_seq(piece, 0)), n, piece);
  *more = pieces.size() < kMostPieces;
  return bytes;
}

inline void Tallier::count_echomail(uint32_t a, const uint32_t n[3],
                                    uint64_t piece) {
  Segment& s = segment();
  const uint32_t n_in = n[0], n_sent = n[1], n_dupes = n[2];
  AreaCount& area = areas_now_[a];
  area.echo_in += n_in;
  area.echo_sent += n_sent;
  area.dupes += n_dupes;
  if (area.day != day_) {
    if (area.day_in != 0) {
      s.area_days.push_back(
          AreaDayCount{a, static_cast<uint32_t>(area.day), area.day_in});
    }
    area.day = day_;
    area.day_in = 0;
  }
  area.day_in += n_in;
  DayCount& day = s.days[day_];
  day.echo_in += n_in;
  day.echo_sent += n_sent;
  day.dupes += n_dupes;
  if (echo_node_ == kNoSlot)
    echo_node_ = origin_slot(piece_seq(piece, 1), true);
  NodeCount& node = nodes_now_[echo_node_];
  node.echo_in += n_in;
  node.echo_sent += n_sent;
  node.dupes += n_dupes;
  if (n_dupes > 0) {
    s.pairs.push_back(PairCount{static_cast<uint32_t>(echo_node_), a, n_dupes});
  }
}

}  // namespace rendo
