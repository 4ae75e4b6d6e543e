#include "logread/log_tally.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "logread/log_scan.h"
#include "store/store.h"

namespace rendo {

namespace {

constexpr size_t kMaxKeyBytes = 1024 * 1024;

}  // namespace

void Segment::clear() {
  areas.clear();
  nodes.clear();
  days.clear();
  area_days.clear();
  pairs.clear();
  unusual.clear();
  inherited_node = kNoSlot;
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

Tallier::Tallier(size_t most_keys) : most_keys_(most_keys) {}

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
  set_origin(kInherited);
  run_kind_ = kInherited;
  piece_index_ = 0;
}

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
  tally_->end_day = tally_->has_body ? day_ : kInherited;
  tally_->end_origin = origin_;
  tally_->end_run_kind = run_kind_;
}

AreaTags::Entry& Tallier::new_area(std::string_view tag,
                                   const AreaTags::Key& key, uint32_t hash) {
  tally_->new_areas.emplace_back(tag);
  return areas_.add(tag, key, hash);
}

uint32_t Tallier::first_area_use(AreaTags::Entry& e, Seq seq) {
  const uint32_t slot = static_cast<uint32_t>(areas_now_.size());
  // Counted from the current day on: the day changes seldom, and so the
  // test for it stays predictable.
  AreaCount& area = areas_now_.emplace_back(AreaCount{seq, e.id});
  area.day = day_;
  e.stamp = stamp_;
  e.slot = slot;
  return slot;
}

uint32_t Tallier::node_slot(uint32_t id, Seq seq) {
  SlotOf& of = node_slots_[id];
  if (of.stamp != stamp_) {
    of = SlotOf{stamp_, static_cast<uint32_t>(nodes_now_.size())};
    nodes_now_.push_back(NodeCount{id, seq});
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
      const uint32_t id = r.id;
      if (i == 1) std::swap(recent_nodes_[0], recent_nodes_[1]);
      return node_slot(id, seq);
    }
  }
  bool added;
  const uint32_t id = nodes_.intern(address, &added);
  if (added) {
    tally_->new_nodes.emplace_back(address);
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
  Segment& s = segment();
  if (s.inherited_node == kNoSlot) {
    s.inherited_node = nodes_now_.size();
    nodes_now_.push_back(NodeCount{kInheritedNode, UINT64_MAX});
  }
  NodeCount& inherited = nodes_now_[s.inherited_node];
  if (echomail && inherited.first == UINT64_MAX) inherited.first = seq;
  return static_cast<uint32_t>(s.inherited_node);
}

uint32_t Tallier::day_slot(std::string_view date, Seq seq) {
  bool added;
  const uint32_t id = days_.intern(date, &added);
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

void Tallier::other_piece(std::string_view text, uint64_t piece) {
  if (text.size() > 4 && std::memcmp(text.data(), "+ E ", 4) == 0 &&
      !is_blank(text[4])) {
    // An echomail line in some other shape.
    std::string_view tag;
    uint32_t n[3];
    if (scan_echomail(text, 4, &tag, n)) {
      tag = copy_upper(tag, &tag_buffer_);
      count_echomail(area_slot(tag, piece_seq(piece, 0)), n, piece);
    }
    return;
  }
  DecodedLine line;
  decode_log_line(text, &tag_buffer_, &line);
  if (line.event.kind != LineKind::kNone) apply(line, piece);
}

void Tallier::apply(const DecodedLine& line, uint64_t piece) {
  const LogEvent& e = line.event;
  if (!tally_->has_body && needs_day(e.kind) &&
      tally_->prefix.first_dated == UINT64_MAX) {
    tally_->prefix.first_dated = piece_seq(piece, 0);
  }
  switch (e.kind) {
    case LineKind::kNone:
      return;
    case LineKind::kEchomail:
      count_echomail(area_slot(line.tag, piece_seq(piece, 0)), e.n, piece);
      return;
    case LineKind::kPacketClear:
      set_origin(-1);
      return;
    case LineKind::kPacketNoSize: {
      set_origin(-1);
      nodes_now_[local_slot(piece_seq(piece, 0))].packets += 1;
      return;
    }
    case LineKind::kPacket: {
      Segment& s = segment();
      set_origin(-1);
      const uint32_t size = e.n[0];
      DayCount& day = s.days[day_];
      day.packet_bytes += size;
      day.packets += 1;
      if (e.flags & kHasDest) {
        nodes_now_[node_slot(line.tag, piece_seq(piece, 0))].packet_bytes_to +=
            size;
      }
      if (e.flags & kHasOrigin) {
        const uint32_t o = node_slot(line.origin, piece_seq(piece, 1));
        NodeCount& origin = nodes_now_[o];
        origin.packet_bytes += size;
        origin.packets += 1;
        set_origin(origin.id);
      }
      return;
    }
    case LineKind::kBundle: {
      Segment& s = segment();
      set_origin(-1);
      if (e.flags & kHasNumber) {
        s.days[day_].bundle_bytes += e.n[0];
        s.days[day_].bundles += 1;
      }
      return;
    }
    case LineKind::kNetmailIn:
    case LineKind::kNetmailOut: {
      Segment& s = segment();
      const bool in = e.kind == LineKind::kNetmailIn;
      (in ? s.days[day_].net_in : s.days[day_].net_out) += e.n[0];
      // Without a known origin netmail counts for no address.
      if (origin_ == -1) return;
      NodeCount& node = nodes_now_[origin_slot(piece_seq(piece, 0), false)];
      (in ? node.net_in : node.net_out) += e.n[0];
      return;
    }
    case LineKind::kTotals:
      run_kind_ = static_cast<int32_t>(e.n[0]);
      return;
    case LineKind::kBegin:
    case LineKind::kEnd:
      break;
  }
  if (!tally_->has_body) begin_body();
  Segment& s = tally_->body;
  set_origin(-1);
  day_ = static_cast<int32_t>(day_slot(line.date, piece_seq(piece, 0)));
  DayCount& day = s.days[day_];
  if (e.flags & kHasTime) {
    if (e.n[0] < day.first_time) day.first_time = e.n[0];
    if (e.n[0] > day.last_time) day.last_time = e.n[0];
  }
  if (e.kind == LineKind::kBegin) return;
  day.runs += 1;
  if (e.flags & kHasNumber) {
    const uint32_t seconds = e.n[1];
    if (seconds > kLongestRun) {
      s.unusual.push_back(UnusualTime{piece_seq(piece, 1), seconds});
    } else {
      day.run_time += seconds;
      if (run_kind_ == kInherited) {
        s.inherited_kind_day = day_;
        s.inherited_kind_seconds = seconds;
      } else {
        add_kind_time(day, run_kind_, seconds);
      }
    }
  }
  run_kind_ = 0;
}

}  // namespace rendo
