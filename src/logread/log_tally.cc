#include "logread/log_tally.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "store/store.h"

namespace rendo {

namespace {

// Limits the bytes of text in a key table, beside the limit on the number of keys, for texts that
// are few but long. It is tested only in start(), so a table may pass it within a chunk.
constexpr size_t kMaxKeyBytes = 1024 * 1024;

}  // namespace

void Segment::clear() {
  areas.clear();
  nodes.clear();
  days.clear();
  area_days.clear();
  pairs.clear();
  unusual.clear();
  inherited_echo = kNoSlot;
  inherited_net = kNoSlot;
  inherited_kind_day = -1;
  inherited_kind_seconds = 0;
  first_dated = UINT64_MAX;
}

void ChunkTally::clear() {
  prefix.clear();
  body.clear();
  has_body = false;
  piece_bytes.clear();
  // Texts are new mostly in a worker's first chunks: a slot does not keep
  // the room for them.
  for (std::vector<std::string>* texts : {&new_areas, &new_nodes}) {
    if (texts->capacity() > 64) {
      std::vector<std::string>().swap(*texts);
    } else {
      texts->clear();
    }
  }
  reset_areas = reset_nodes = false;
  end_day = kInherited;
  end_origin = kInherited;
  end_run_kind = kInherited;
}

Tallier::Tallier(size_t most_keys, ScanPath path)
    : most_keys_(most_keys), path_(resolve_scan_path(path)) {}

size_t Tallier::lines_scalar(const char* at, const char* stop, const char* end,
                             bool* more) {
  return lines<echomail_scan::NoWindow>(at, stop, end, more);
}

#if defined(__SSE2__)
size_t Tallier::lines_sse2(const char* at, const char* stop, const char* end,
                           bool* more) {
  return lines<echomail_scan::Sse2Window>(at, stop, end, more);
}
#endif

#if RENDO_SCAN_AVX2
size_t Tallier::lines_avx2(const char* at, const char* stop, const char* end,
                           bool* more) {
  return lines<echomail_scan::Avx2Window>(at, stop, end, more);
}
#endif

void Tallier::start(ChunkTally* tally) {
  tally_ = tally;
  segment_ = &tally->prefix;
  tally->clear();
  areas_now_.clear();
  nodes_now_.clear();
  tally->reset_areas =
      areas_.size() >= most_keys_ || areas_.text_bytes() >= kMaxKeyBytes;
  if (tally->reset_areas) {
    areas_.clear();
  }
  tally->reset_nodes =
      nodes_.size() >= most_keys_ || nodes_.text_bytes() >= kMaxKeyBytes;
  if (tally->reset_nodes) {
    nodes_.clear();
    node_slots_.clear();
    recent_nodes_[0] = recent_nodes_[1] = RecentNode{};
    local_id_ = UINT32_MAX;
  }
  days_.clear();
  next_stamp();
  // Until the first Begin or End line the chunk counts into the inherited
  // day, the prefix's only one.
  tally->prefix.days.emplace_back();
  day_ = 0;
  set_origin(kInherited, kNoSlot);
  run_kind_ = kInherited;
  piece_index_ = 0;
}

// Must run before segment_ moves on, since it writes to the segment that segment_ still names.
void Tallier::end_segment() {
  segment_->areas.assign(areas_now_.begin(), areas_now_.end());
  segment_->nodes.assign(nodes_now_.begin(), nodes_now_.end());
  areas_now_.clear();
  nodes_now_.clear();
}

void Tallier::begin_body() {
  end_segment();
  tally_->has_body = true;
  segment_ = &tally_->body;
  echo_node_ = kNoSlot;
  next_stamp();
}

void Tallier::finish() {
  end_segment();
  // Without a body, day_ is still 0, the prefix's slot, which must not pass for the body's day 0.
  tally_->end_day = tally_->has_body ? day_ : kInherited;
  tally_->end_origin = origin_;
  tally_->end_run_kind = run_kind_;
}

// The text is listed in the same step that gives it an id, which keeps new_areas in id order.
AreaTags::Entry& Tallier::new_area(std::string_view tag,
                                   const AreaTags::Key& key, uint32_t hash) {
  tally_->new_areas.emplace_back(tag);
  return areas_.add(tag, key, hash);
}

uint32_t Tallier::first_area_use(AreaTags::Entry& e, Seq seq) {
  const uint32_t slot = static_cast<uint32_t>(areas_now_.size());
  // Counted from the current day on: the day changes seldom, and so the
  // test for it stays predictable.
  AreaCount& area = areas_now_.emplace_back(AreaCount{{}, e.id, seq});
  area.day = day_;
  e.stamp = stamp_;
  e.slot = slot;
  return slot;
}

uint32_t Tallier::node_slot(uint32_t id, Seq seq) {
  SlotOf& of = node_slots_[id];
  if (of.stamp != stamp_) {
    of = SlotOf{stamp_, static_cast<uint32_t>(nodes_now_.size())};
    nodes_now_.push_back(NodeCount{{}, id, seq});
  }
  return of.slot;
}

uint32_t Tallier::node_slot(std::string_view address, Seq seq) {
  // A packet line names this system and the link a bundle came from, as
  // the lines before it mostly did: the last two addresses are kept.
  for (int i = 0; i < 2; ++i) {
    const RecentNode& r = recent_nodes_[i];
    if (r.len == address.size() &&
        std::memcmp(r.text, address.data(), r.len) == 0) {
      // Copied before the swap, because r refers to a place in the array, which then holds the
      // other address.
      const uint32_t id = r.id;
      if (i == 1) std::swap(recent_nodes_[0], recent_nodes_[1]);
      return node_slot(id, seq);
    }
  }
  bool added;
  const uint32_t id = nodes_.intern(address, &added);
  if (added) {
    tally_->new_nodes.emplace_back(address);
    // Keeps node_slots_ indexed by id. Stamp 0 is never a current one, so the first use makes an
    // entry.
    node_slots_.push_back(SlotOf{0, 0});
  }
  if (address.size() <= RecentNode::kMost) {
    recent_nodes_[1] = recent_nodes_[0];
    RecentNode& r = recent_nodes_[0];
    r.len = address.size();
    std::memcpy(r.text, address.data(), r.len);
    r.id = id;
  }
  return node_slot(id, seq);
}

uint32_t Tallier::local_slot(Seq seq) {
  if (local_id_ == UINT32_MAX) {
    const uint32_t slot = node_slot(kLocalOrigin, seq);
    local_id_ = nodes_now_[slot].id;
    return slot;
  }
  return node_slot(local_id_, seq);
}

uint32_t Tallier::origin_slot(Seq seq, bool echomail) {
  if (origin_ >= 0) return node_slot(static_cast<uint32_t>(origin_), seq);
  if (origin_ == -1) return local_slot(seq);
  // The origin the chunk before left: "local/unk" for echomail when it had
  // none, so what matters is where echomail first counted for it.
  size_t& slot = echomail ? segment().inherited_echo : segment().inherited_net;
  if (slot == kNoSlot) {
    slot = nodes_now_.size();
    nodes_now_.push_back(
        NodeCount{{}, kInheritedNode, echomail ? seq : UINT64_MAX});
  }
  return static_cast<uint32_t>(slot);
}

uint32_t Tallier::day_slot(std::string_view date, Seq seq) {
  bool added;
  const uint32_t id = days_.intern(date, &added);
  // days_ and the body's days are emptied for each chunk and grow together, so the id is also the
  // slot. A date met again returns to its entry and keeps its first use.
  if (added) {
    DayCount& day = tally_->body.days.emplace_back();
    day.date = std::string(date);
    day.first = seq;
  }
  return id;
}

void Tallier::next_stamp() {
  if (++stamp_ == 0) {
    // After four billion segments: every old stamp is forgotten.
    areas_.forget_stamps();
    for (SlotOf& of : node_slots_) of.stamp = 0;
    stamp_ = 1;
  }
}

bool Tallier::piece(std::string_view text, uint32_t bytes) {
  add_piece(bytes);
  DecodedLine line;
  decode_log_line(text, &tag_buffer_, &line);
  Counting counting{*this};
  count_log_event(line, counting);
  return tally_->piece_bytes.size() < kMostPieces;
}

}  // namespace rendo
