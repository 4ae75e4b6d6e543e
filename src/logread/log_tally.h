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
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logread/area_tags.h"
#include "logread/echomail_scan.h"
#include "logread/log_count.h"
#include "logread/log_event.h"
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
struct AreaCount : AreaCounters {
  uint32_t id;  // the worker's area id
  Seq first;
  // The inbound count of the day the area was last counted on (a slot of
  // the segment's days), not in AreaDayCount: days change seldom within a
  // chunk, and most areas of a chunk are counted on one day only.
  int32_t day = -1;
  uint32_t day_in = 0;
};

struct NodeCount : NodeCounters {
  uint32_t id;  // the worker's address id, or kInheritedNode
  Seq first;    // for the inherited origin's echomail: its first line
};

struct DayCount : DateStats {  // date empty for the inherited day
  Seq first = 0;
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
  // The slots in `nodes` of the origin the chunk before left (kInheritedNode),
  // or kNoSlot: one for its echomail, which counts for "local/unk" when it
  // had none, one for its netmail, which then counts for no address.
  size_t inherited_echo = kNoSlot;
  size_t inherited_net = kNoSlot;
  // The seconds of an End line met before any totals line of the chunk:
  // which of the three run times they add to is what the chunk before left.
  int32_t inherited_kind_day = -1;
  uint32_t inherited_kind_seconds = 0;
  // Where the prefix's first line that counts into the inherited day
  // stands, of those the decoder reads (an echomail line of the fast scan
  // stands where its area was first used): where a day carried from the
  // history's ledger is had.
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
  // `path` chooses the scan of echomail lines (resolve_scan_path).
  explicit Tallier(size_t most_keys, ScanPath path = ScanPath::kBest);

  // Starts tallying into `tally`, which is emptied.
  void start(ChunkTally* tally);
  // One piece (as the parser takes it), with what it adds to bytes_read.
  // False once the chunk holds kMostPieces pieces: the rest of it is left to
  // the merge, so that a tally's memory stays bounded.
  bool piece(std::string_view text, uint32_t bytes);
  // The echomail lines in the shape Vorn writes that follow one another
  // from `at` in a block of raw log data ending at `end` (CR LF not yet
  // taken as LF), each whole in the block, none after the first beginning
  // at or past `stop`: counted as piece() counts them, and their bytes,
  // line ends included, returned; *more as piece() returns after the last.
  // 0 when the line at `at` is of any other kind: it is then left to
  // piece(). Saves finding a line's end before decoding it, for the lines
  // most of a log is.
  size_t echomail_lines(const char* at, const char* stop, const char* end,
                        bool* more) {
    switch (path_) {
#if RENDO_SCAN_AVX2
      case ScanPath::kAvx2:
        return lines_avx2(at, stop, end, more);
#endif
#if defined(__SSE2__)
      case ScanPath::kSse2:
        return lines_sse2(at, stop, end, more);
#endif
      default:
        return lines_scalar(at, stop, end, more);
    }
  }
  // Ends the chunk: `tally` is complete.
  void finish();

 private:
  // What log_count.h counts into: the current segment of the tally.
  struct Counting;
  // The same for a run of echomail lines, which keeps the day's and the
  // origin's sums apart.
  struct RunCounting;

  // echomail_lines by each scan, built for its instructions; the lines
  // loop inlined into each.
  template <class Window>
  [[gnu::always_inline]] size_t lines(const char* at, const char* stop,
                                      const char* end, bool* more);
  size_t lines_scalar(const char* at, const char* stop, const char* end,
                      bool* more);
#if defined(__SSE2__)
  size_t lines_sse2(const char* at, const char* stop, const char* end,
                    bool* more);
#endif
#if RENDO_SCAN_AVX2
  [[gnu::target("avx2,bmi,bmi2")]] size_t lines_avx2(const char* at,
                                                     const char* stop,
                                                     const char* end,
                                                     bool* more);
#endif

  // The slot of each id in the current segment, valid while its stamp is
  // the segment's.
  struct SlotOf {
    uint32_t stamp;
    uint32_t slot;
  };

  Segment& segment() { return *segment_; }
  // A new piece, whose key uses are noted from step 0 on; returns its
  // index.
  uint64_t add_piece(uint32_t bytes) {
    tally_->piece_bytes.push_back(static_cast<uint16_t>(bytes));
    const uint64_t piece = piece_index_++;
    use_ = piece_seq(piece, 0);
    return piece;
  }
  // Where the current piece uses its next key.
  Seq next_use() { return use_++; }
  // The slot of the tag the fast scan took.
  uint32_t area_slot(const EchomailScan& tag, Seq seq) {
    AreaTags::Entry* e = areas_.find(tag.key, tag.tag_len, tag.hash, tag.tag);
    if (e == nullptr) {
      e = &new_area(std::string_view(tag.tag, tag.tag_len), tag.key, tag.hash);
    }
    return e->stamp == stamp_ ? e->slot : first_area_use(*e, seq);
  }
  // A tag upper-cased by the decoder.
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
  void set_origin(int64_t origin, size_t echo_node) {
    origin_ = origin;
    echo_node_ = echo_node;
  }

  size_t most_keys_;
  ScanPath path_;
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
  Seq use_ = 0;
  std::string tag_buffer_;
};

// The target of log_count.h's counting (which tells what each call must
// do): the records are the current segment's slots; what the chunk before
// left stands as kInherited, for the merge to resolve.
struct Tallier::Counting {
  using Area = uint32_t;  // a slot of areas_now_
  using Node = uint32_t;  // a slot of nodes_now_
  Tallier& t;

  // Before its first Begin or End line a chunk counts into the inherited
  // day, which the merge passes over when there was none, or has where the
  // first line that counts into it stands when the log is read on from
  // where a history counted it to.
  bool has_day() {
    Segment& prefix = t.tally_->prefix;
    if (!t.tally_->has_body && prefix.first_dated == UINT64_MAX) {
      prefix.first_dated = t.use_;
    }
    return true;
  }
  DateStats& day() { return t.segment().days[t.day_]; }
  Area area(std::string_view tag) { return t.area_slot(tag, t.next_use()); }
  AreaCounters& area_counts(Area a) { return t.areas_now_[a]; }
  void add_day_in(Area a, uint32_t n_in) {
    AreaCount& area = t.areas_now_[a];
    if (area.day != t.day_) {
      if (area.day_in != 0) {
        t.segment().area_days.push_back(
            AreaDayCount{a, static_cast<uint32_t>(area.day), area.day_in});
      }
      area.day = t.day_;
      area.day_in = 0;
    }
    area.day_in += n_in;
  }
  Node echo_origin() {
    if (t.echo_node_ == kNoSlot) {
      t.echo_node_ = t.origin_slot(t.next_use(), true);
    }
    return static_cast<Node>(t.echo_node_);
  }
  bool net_origin(Node* node) {
    if (t.origin_ == -1) return false;
    *node = t.origin_slot(t.next_use(), false);
    return true;
  }
  Node local() { return t.local_slot(t.next_use()); }
  Node node(std::string_view address) {
    return t.node_slot(address, t.next_use());
  }
  NodeCounters& node_counts(Node n) { return t.nodes_now_[n]; }
  // Within the segment, the origin's echomail counts into its slot.
  void set_origin(Node n) { t.set_origin(t.nodes_now_[n].id, n); }
  void clear_origin() { t.set_origin(-1, kNoSlot); }
  void add_dupes(Area a, Node n, uint32_t count) {
    t.segment().pairs.push_back(PairCount{n, a, count});
  }
  void set_run_kind(uint32_t kind) { t.run_kind_ = static_cast<int32_t>(kind); }
  DateStats& start_day(std::string_view date) {
    if (!t.tally_->has_body) t.begin_body();
    t.day_ = static_cast<int32_t>(t.day_slot(date, t.next_use()));
    return t.tally_->body.days[t.day_];
  }
  void add_kind_time(DateStats& day, uint32_t seconds) {
    if (t.run_kind_ == kInherited) {
      // Which time this is, the chunk before tells.
      Segment& s = t.tally_->body;
      s.inherited_kind_day = t.day_;
      s.inherited_kind_seconds = seconds;
    } else {
      rendo::add_kind_time(day, t.run_kind_, seconds);
    }
  }
  void unusual_time(uint32_t seconds) {
    t.tally_->body.unusual.push_back(UnusualTime{t.next_use(), seconds});
  }
};

// Nothing but echomail lines stand between the lines of a run, so the day
// and the origin stay as the first line found them: their echomail counts
// are summed here and added when the run ends. Only the origin's counts
// are ever asked of node_counts.
struct Tallier::RunCounting : Counting {
  AreaCounters day_sums, origin_sums;
  AreaCounters& day() { return day_sums; }
  AreaCounters& node_counts(Node) { return origin_sums; }
  // Adds the sums to the day and the origin.
  void end() {
    if (t.echo_node_ == kNoSlot) return;  // no line was counted
    add_echo(Counting::day(), day_sums);
    add_echo(Counting::node_counts(static_cast<Node>(t.echo_node_)),
             origin_sums);
  }
  template <class Record>
  static void add_echo(Record& r, const AreaCounters& sums) {
    r.echo_in += sums.echo_in;
    r.echo_sent += sums.echo_sent;
    r.dupes += sums.dupes;
  }
};

template <class Window>
inline size_t Tallier::lines(const char* at, const char* stop, const char* end,
                             bool* more) {
  const char* p = at;
  RunCounting counting{{*this}, {}, {}};
  size_t room = kMostPieces - tally_->piece_bytes.size();  // for pieces
  for (;;) {
    EchomailScan scan;
    // The tag's place in the table loads while the numbers are read.
    if (!scan_vorn_echomail_with<Window>(
            p, end, &scan, [this](uint32_t hash) { areas_.prefetch(hash); }) ||
        scan.text >= kLogPieceMax) {
      break;
    }
    add_piece(static_cast<uint32_t>(scan.bytes));
    count_echomail(counting, area_slot(scan, next_use()), scan.n);
    p += scan.bytes;
    if (--room == 0 || p >= stop) break;
  }
  counting.end();
  *more = room != 0;
  return static_cast<size_t>(p - at);
}

}  // namespace rendo
