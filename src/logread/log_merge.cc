#include "logread/log_merge.h"

#include <algorithm>
#include <new>

#include "logread/log_event.h"
#include "platform/ascii.h"

namespace rendo {

void LogProgress::print() {
  if (console.terminal() && bytes_read > 0 && size > 0) {
    int percent = static_cast<int>(static_cast<double>(bytes_read) /
                                   static_cast<double>(size) * 100.0);
    console.print("  %lld bytes (%d%%)            \r",
                  static_cast<long long>(bytes_read), percent);
    shown = true;
  }
  pieces = 0;
}

TallyMerger::TallyMerger(int workers, int dupe_threads, LogParser* parser,
                         LogProgress* progress, Store& store, Console& console)
    : parser_(parser),
      progress_(progress),
      store_(store),
      console_(console),
      workers_(std::max(workers, 1)),
      dupes_(dupe_threads) {}

void TallyMerger::settle_dupes() {
  try {
    dupes_.drain();
  } catch (const std::bad_alloc&) {
    console_.fail("%s", kDupeEntryFailure);
  }
}

int TallyMerger::local_index() {
  if (local_index_ < 0) {
    local_index_ = find_or_add_key(store_.nodes, kLocalOrigin, console_);
  }
  return local_index_;
}

void TallyMerger::progress_to(uint64_t piece) {
  const std::vector<uint16_t>& bytes = tally_->piece_bytes;
  const uint64_t target = std::min<uint64_t>(piece + 1, bytes.size());
  LogProgress& p = *progress_;
  while (pieces_done_ < target) {
    const uint64_t room = 351 - static_cast<uint64_t>(p.pieces);
    const uint64_t step = std::min(room, target - pieces_done_);
    uint64_t sum = 0;
    for (uint64_t i = pieces_done_; i < pieces_done_ + step; ++i) {
      sum += bytes[i];
    }
    pieces_done_ += step;
    chunk_bytes_done_ += sum;
    p.pieces += static_cast<int>(step);
    p.bytes_read = chunk_start_bytes_ + static_cast<int64_t>(chunk_bytes_done_);
    if (p.pieces >= 351) p.print();
  }
}

void TallyMerger::merge(const ChunkTally& tally, int worker) {
  WorkerKeys& keys = workers_[worker];
  if (tally.reset_areas) {
    keys.areas.clear();
    keys.area_tags.clear();
    keys.area_index.clear();
  }
  for (const std::string& text : tally.new_areas) {
    // A tag as an echomail line wrote it: the store and the duplicate
    // lists know it upper-cased, as line by line.
    keys.areas.add(to_upper(text));
    keys.area_tags.push_back(kNoTag);
    keys.area_index.push_back(-1);
  }
  if (tally.reset_nodes) {
    keys.nodes.clear();
    keys.node_index.clear();
  }
  for (const std::string& text : tally.new_nodes) {
    keys.nodes.add(text);
    keys.node_index.push_back(-1);
  }
  tally_ = &tally;
  chunk_start_bytes_ = progress_->bytes_read;
  pieces_done_ = 0;
  chunk_bytes_done_ = 0;

  const Inherited inherited{parser_->day, parser_->origin, parser_->run_kind};
  // Without a day the lines before the first Begin or End line count
  // nothing and change nothing, as if they were not there; a day carried
  // from the history's ledger is had where the first of them counts.
  const bool carried = inherited.day < 0 && !parser_->carried_day.empty() &&
                       tally.prefix.first_counting() != UINT64_MAX;
  const bool prefix_counts = inherited.day >= 0 || carried;
  if (prefix_counts) merge_segment(tally.prefix, keys, inherited, false);
  if (tally.has_body) merge_segment(tally.body, keys, inherited, true);
  progress_to(tally.piece_count());

  if (tally.end_day != kInherited) {
    parser_->day = days_[tally.end_day];
    parser_->day_named = true;
  }
  if (prefix_counts || tally.has_body) {
    if (tally.end_origin == -1) {
      parser_->origin = -1;
    } else if (tally.end_origin >= 0) {
      parser_->origin = keys.node_index[tally.end_origin];
    }
  }
  if (tally.end_run_kind != kInherited) parser_->run_kind = tally.end_run_kind;
  tally_ = nullptr;
}

void TallyMerger::merge_segment(const Segment& s, WorkerKeys& keys,
                                const Inherited& inherited, bool body) {
  areas_.assign(s.areas.size(), -1);
  nodes_.assign(s.nodes.size(), -1);
  days_.assign(s.days.size(), -1);
  if (!body) days_[0] = inherited.day;
  // The prefix of a chunk without a day counts into the carried one, had
  // before anything else its first counting line uses.
  Seq carried_first =
      !body && inherited.day < 0 ? s.first_counting() : UINT64_MAX;

  // Keys the store may not hold yet are found or added in the order the
  // lines first use them, so that the store adds new keys, and full tables
  // fail, as line by line; a key this worker's chunks used before is found
  // already. The inherited origin's first use can come after other
  // addresses' first uses: it is kept apart.
  pending_areas_.clear();
  // A tally comes from another processor's cache: its records are asked
  // for well ahead.
  constexpr size_t kTallyAhead = 32;
  for (size_t i = 0; i < s.areas.size(); ++i) {
    if (i + kTallyAhead < s.areas.size()) {
      __builtin_prefetch(&s.areas[i + kTallyAhead]);
    }
    areas_[i] = keys.area_index[s.areas[i].id];
    if (areas_[i] < 0) pending_areas_.push_back(i);
  }
  pending_nodes_.clear();
  for (size_t i = 0; i < s.nodes.size(); ++i) {
    if (s.nodes[i].id == kInheritedNode) continue;
    nodes_[i] = keys.node_index[s.nodes[i].id];
    if (nodes_[i] < 0) pending_nodes_.push_back(i);
  }
  const bool has_inherited = s.inherited_echo != kNoSlot;
  Seq inherited_first =
      has_inherited ? s.nodes[s.inherited_echo].first : UINT64_MAX;
  int echo_target = inherited.origin;  // of the inherited origin's echomail
  size_t a = 0, n = 0, d = body ? 0 : s.days.size(), u = 0;
  for (;;) {
    const Seq next_area = a < pending_areas_.size()
                              ? s.areas[pending_areas_[a]].first
                              : UINT64_MAX;
    const Seq next_node = n < pending_nodes_.size()
                              ? s.nodes[pending_nodes_[n]].first
                              : UINT64_MAX;
    const Seq next_day = d < s.days.size() ? s.days[d].first : UINT64_MAX;
    const Seq next_unusual =
        u < s.unusual.size() ? s.unusual[u].seq : UINT64_MAX;
    const Seq next = std::min(
        std::min(std::min(next_area, next_node),
                 std::min(std::min(next_day, next_unusual), inherited_first)),
        carried_first);
    if (next == UINT64_MAX) break;
    progress_to(seq_piece(next));
    if (next == carried_first) {
      days_[0] = parser_->day =
          find_or_add_day(store_, parser_->carried_day, console_);
      carried_first = UINT64_MAX;
    } else if (next == next_day) {
      days_[d] = find_or_add_day(store_, s.days[d].date, console_);
      ++d;
    } else if (next == next_area) {
      const size_t slot = pending_areas_[a++];
      const uint32_t id = s.areas[slot].id;
      keys.area_index[id] =
          find_or_add_key(store_.areas, keys.areas.text(id), console_);
      areas_[slot] = keys.area_index[id];
    } else if (next == inherited_first) {
      // Echomail without a known origin counts for "local/unk".
      if (echo_target < 0) echo_target = local_index();
      inherited_first = UINT64_MAX;
    } else if (next == next_node) {
      const size_t slot = pending_nodes_[n++];
      const uint32_t id = s.nodes[slot].id;
      keys.node_index[id] =
          find_or_add_key(store_.nodes, keys.nodes.text(id), console_);
      nodes_[slot] = keys.node_index[id];
    } else {
      console_.print("    unusual execute time of %lu seconds ignored\n",
                     static_cast<unsigned long>(s.unusual[u].seconds));
      ++u;
    }
  }
  if (has_inherited) nodes_[s.inherited_echo] = echo_target;
  // Netmail counts only for an origin that was known.
  if (s.inherited_net != kNoSlot) nodes_[s.inherited_net] = inherited.origin;

  // The store's records are met in no order and are mostly out of the
  // cache: each is fetched some areas ahead of its turn.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < s.areas.size(); ++i) {
    if (i + kAhead < s.areas.size()) {
      const AreaCount& c = s.areas[i + kAhead];
      AreaStats& area = store_.areas[areas_[i + kAhead]];
      __builtin_prefetch(&area.echo_in, 1);
      // The day's count is most often on another line of the record.
      if (c.day_in != 0) {
        const int day = days_[c.day];
        if (day < kDailySlots) __builtin_prefetch(&area.daily_in[day], 1);
      }
    }
    const AreaCount& c = s.areas[i];
    AreaStats& area = store_.areas[areas_[i]];
    area += c;
    if (c.day_in != 0) {
      const int day = days_[c.day];
      if (day < kDailySlots) area.daily_in[day] += c.day_in;
    }
  }
  for (const AreaDayCount& c : s.area_days) {
    const int day = days_[c.day];
    if (day < kDailySlots)
      store_.areas[areas_[c.area]].daily_in[day] += c.echo_in;
  }
  for (size_t i = 0; i < s.days.size(); ++i) {
    store_.dates[days_[i]] += s.days[i];
  }
  if (body && s.inherited_kind_day >= 0) {
    DateStats& day = store_.dates[days_[s.inherited_kind_day]];
    add_kind_time(day, inherited.run_kind, s.inherited_kind_seconds);
  }
  for (size_t i = 0; i < s.nodes.size(); ++i) {
    if (nodes_[i] >= 0) store_.nodes[nodes_[i]] += s.nodes[i];
  }
  if (s.pairs.empty()) return;
  try {
    DupeBatch& batch = dupe_batch_;
    batch.reserve(s.pairs.size());
    for (const PairCount& p : s.pairs) {
      const uint32_t id = s.areas[p.area].id;
      uint32_t& tag = keys.area_tags[id];
      if (tag == kNoTag) tag = store_.dupe_tags.intern(keys.areas.text(id));
      batch.push_back(
          DupeAdd{&store_.nodes[nodes_[p.node]].dupe_list, tag, p.dupes});
    }
    dupes_.add(&batch);
  } catch (const std::bad_alloc&) {
    console_.fail("%s", kDupeEntryFailure);
  }
}

}  // namespace rendo
