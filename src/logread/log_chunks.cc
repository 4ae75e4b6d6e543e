#include "logread/log_chunks.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "logread/log_event.h"

namespace rendo {

void LogProgress::print() {
  if (bytes_read > 0 && size > 0) {
    int percent = static_cast<int>(static_cast<double>(bytes_read) /
                                   static_cast<double>(size) * 100.0);
    console.print("  %lld bytes (%d%%)            \r",
                  static_cast<long long>(bytes_read), percent);
  }
  pieces = 0;
}

namespace {

// The key texts a worker remembers, at most (and one chunk's worth).
constexpr size_t kMaxKeyBytes = 1024 * 1024;

// Records ahead of the one being counted that are fetched into the cache.
constexpr size_t kPrefetchAhead = 8;

struct KeyText {
  uint32_t at;
  uint32_t len;
};

// Exact texts to small ids, in the order first seen. A worker keeps one for
// area tags and one for addresses over all its chunks, so that the store's
// index is asked once per key and worker, not once per line.
class KeyDictionary {
 public:
  KeyDictionary() { slots_.assign(64, Slot{0, kEmpty}); }

  // The id of `key`; a new key gets the next id and *added is set.
  uint32_t intern(std::string_view key, bool* added) {
    const uint32_t h = KeyIndex::hash(key);
    size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    for (; slots_[i].id != kEmpty; i = (i + 1) & mask) {
      if (slots_[i].hash != h) continue;
      const KeyText& t = entries_[slots_[i].id];
      if (std::string_view(texts_.data() + t.at, t.len) == key) {
        *added = false;
        return slots_[i].id;
      }
    }
    const uint32_t id = static_cast<uint32_t>(entries_.size());
    entries_.push_back(KeyText{static_cast<uint32_t>(texts_.size()),
                               static_cast<uint32_t>(key.size())});
    texts_.append(key);
    slots_[i] = Slot{h, id};
    if (2 * entries_.size() > slots_.size()) grow();
    *added = true;
    return id;
  }

  bool full(size_t most_keys) const {
    return entries_.size() >= most_keys || texts_.size() >= kMaxKeyBytes;
  }
  void clear() {
    slots_.assign(64, Slot{0, kEmpty});
    entries_.clear();
    texts_.clear();
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t hash;
    uint32_t id;
  };
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      size_t i = s.hash & mask;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::vector<KeyText> entries_;
  std::string texts_;
};

// Duplicates counted by the applying thread, for the duplicate thread to
// add to their list: `tag` is an area id of the chunk's worker.
struct DupeCount {
  DupeList* list;
  uint32_t tag;
  uint32_t count;
};

// A chunk goes round: the reader fills it, a worker decodes it, the
// applying thread counts it into the store, the duplicate thread adds its
// duplicates, and it is free for the reader again.
struct Chunk {
  enum State { kFree, kFilled, kDecoded, kApplied };
  State state = kFree;

  // Filled by the reader: the data up to a place where a piece ends.
  std::vector<char> raw;
  size_t size = 0;
  bool last = false;  // the file, or a read error, ends the data here

  // Filled by a worker.
  int worker = 0;
  bool failed = false;    // out of memory while decoding
  bool data_end = false;  // a Ctrl-Z ends the data in this chunk
  size_t resume_at = 0;   // where the worker stopped; size when done
  std::vector<LogEvent> events;
  std::string texts;  // dates (at event.key) and the new keys' texts
  // The keys that the worker's dictionaries first met in this chunk, in id
  // order, and whether the dictionaries started afresh before them.
  std::vector<KeyText> new_areas, new_nodes;
  bool reset_areas = false, reset_nodes = false;

  // Filled by the applying thread.
  std::vector<DupeCount> dupes;
};

struct Worker {
  KeyDictionary areas, nodes;
  std::string tag;  // the decoder's buffer for upper-cased tags
};

// What this thread knows of one worker's ids: the store entry each one
// found, once a line needed it.
struct MappedKey {
  void* record = nullptr;  // AreaStats or NodeStats
  int index = 0;
  KeyText text;       // in KeyMap::texts
  uint32_t hash = 0;  // an area tag's DupeList::hash
};
struct KeyMap {
  std::vector<MappedKey> keys;
  std::string texts;
  std::string_view text(const MappedKey& k) const {
    return std::string_view(texts.data() + k.text.at, k.text.len);
  }
};
struct WorkerMap {
  KeyMap areas, nodes;
};

// What the duplicate thread knows of one worker's area ids: their texts
// and hashes.
struct TagMap {
  std::vector<KeyText> texts;
  std::vector<uint32_t> hashes;
  std::string bytes;
  std::string_view text(uint32_t id) const {
    return std::string_view(bytes.data() + texts[id].at, texts[id].len);
  }
  void take(const Chunk& c) {
    if (c.reset_areas) {
      texts.clear();
      hashes.clear();
      bytes.clear();
    }
    for (const KeyText& t : c.new_areas) {
      texts.push_back(KeyText{static_cast<uint32_t>(bytes.size()), t.len});
      bytes.append(c.texts, t.at, t.len);
      hashes.push_back(DupeList::hash(text(texts.size() - 1)));
    }
  }
};

void decode_chunk(Chunk& c, Worker& w, const LogReadPlan& plan) {
  c.events.clear();
  c.texts.clear();
  c.new_areas.clear();
  c.new_nodes.clear();
  c.reset_areas = w.areas.full(plan.worker_keys);
  if (c.reset_areas) w.areas.clear();
  c.reset_nodes = w.nodes.full(plan.worker_keys);
  if (c.reset_nodes) w.nodes.clear();
  c.data_end = false;
  const size_t size = text_data_end(c.raw.data(), c.size);
  if (size < c.size) {
    c.size = size;
    c.data_end = true;
  }

  auto intern = [&](KeyDictionary& dict, std::vector<KeyText>& fresh,
                    std::string_view key) {
    bool added;
    const uint32_t id = dict.intern(key, &added);
    if (added) {
      fresh.push_back(KeyText{static_cast<uint32_t>(c.texts.size()),
                              static_cast<uint32_t>(key.size())});
      c.texts.append(key);
    }
    return id;
  };

  BlockPieces pieces(c.raw.data(), size);
  TextPiece piece;
  DecodedLine d;
  while (c.events.size() < plan.chunk_pieces && pieces.next(&piece)) {
    decode_log_line(piece.text, &w.tag, &d);
    LogEvent& e = d.event;
    e.bytes = static_cast<uint16_t>(log_piece_bytes(piece));
    switch (e.kind) {
      case LineKind::kEchomail:
        e.key = intern(w.areas, c.new_areas, d.tag);
        break;
      case LineKind::kPacket:
        if (e.flags & kHasDest) e.key = intern(w.nodes, c.new_nodes, d.tag);
        if (e.flags & kHasOrigin) {
          e.n[1] = intern(w.nodes, c.new_nodes, d.origin);
        }
        break;
      case LineKind::kBegin:
      case LineKind::kEnd:
        e.key = static_cast<uint32_t>(c.texts.size());
        e.n[2] = static_cast<uint32_t>(d.date.size());
        c.texts.append(d.date);
        break;
      default:
        break;
    }
    c.events.push_back(e);
  }
  c.resume_at = pieces.position();
}

// apply_log_event's keys for a worker's chunk: ids to store entries, each
// found or added by its text the first time a line needs it. Later lines
// of the same text would find that same entry again, since entries are
// only ever appended while logs are read.
struct ChunkKeys {
  WorkerMap& map;
  Chunk& chunk;
  Store& store;
  Console& console;
  int& local_index;  // "local/unk", once found: -1 before
  bool direct;       // duplicates go to their lists at once

  int area(const LogEvent& e) {
    MappedKey& k = map.areas.keys[e.key];
    if (k.record == nullptr) {
      k.index = find_or_add_key(store.areas, map.areas.text(k), console);
      k.record = &store.areas[k.index];
    }
    return k.index;
  }
  void dupes(const LogEvent& e, int node, uint32_t count) {
    const MappedKey& k = map.areas.keys[e.key];
    if (direct) {
      if (!add_dupe(store, node, count, map.areas.text(k), k.hash)) {
        console.fail("%s", kDupeEntryFailure);
      }
    } else {
      chunk.dupes.push_back(
          DupeCount{&store.nodes[node].dupe_list, e.key, count});
    }
  }
  int node(uint32_t id) {
    MappedKey& k = map.nodes.keys[id];
    if (k.record == nullptr) {
      k.index = find_or_add_key(store.nodes, map.nodes.text(k), console);
      k.record = &store.nodes[k.index];
    }
    return k.index;
  }
  int dest(const LogEvent& e) { return node(e.key); }
  int origin(const LogEvent& e) { return node(e.n[1]); }
  int local() {
    if (local_index < 0) {
      local_index = find_or_add_key(store.nodes, kLocalOrigin, console);
    }
    return local_index;
  }
  int date(const LogEvent& e) const {
    return find_or_add_day(
        store, std::string_view(chunk.texts.data() + e.key, e.n[2]), console);
  }
};

void take_new_keys(const Chunk& c, bool reset,
                   const std::vector<KeyText>& fresh, bool tags, KeyMap* map) {
  if (reset) {
    map->keys.clear();
    map->texts.clear();
  }
  for (const KeyText& t : fresh) {
    MappedKey k;
    k.text = KeyText{static_cast<uint32_t>(map->texts.size()), t.len};
    map->texts.append(c.texts, t.at, t.len);
    if (tags) k.hash = DupeList::hash(map->text(k));
    map->keys.push_back(k);
  }
}

}  // namespace

class ChunkPipeline {
 public:
  explicit ChunkPipeline(const LogReadPlan& plan)
      : plan_(plan),
        workers_(plan.workers),
        maps_(plan.workers),
        tags_(plan.workers) {
    plan_.chunk_bytes = std::max(plan_.chunk_bytes, kLogPieceMax + 2);
    plan_.chunk_pieces = std::max<size_t>(plan_.chunk_pieces, 1);
    chunks_ = std::vector<Chunk>(
        plan.chunks > 0 ? plan.chunks : 2 * static_cast<size_t>(plan.workers));
    for (Chunk& c : chunks_) {
      c.raw.resize(plan_.chunk_bytes);
      c.events.reserve(
          std::min<size_t>(plan_.chunk_pieces, plan_.chunk_bytes / 48 + 1));
    }
    carry_.resize(plan_.chunk_bytes);
  }

  ~ChunkPipeline() { stop(); }

  // False when not even one worker and the reader could be started.
  bool start(InputFile& file);
  void stop();
  void apply(LogParser* parser, LogProgress* progress, Store& store,
             Console& console);
  // Reading without threads, in the same blocks.
  void read_alone(LogParser* parser, LogProgress* progress, Store& store,
                  Console& console);

 private:
  void read();
  void decode(int worker);
  void add_dupes();  // the duplicate thread
  // Hands the chunk on to the duplicate thread. Under mu_.
  void hand_on(Chunk& c);
  // Marks the chunk free for the reader. Under mu_.
  void free_chunk(Chunk& c);
  // Waits until the duplicate thread has done all it was handed; then
  // fails as it would have, had it run out of memory.
  void wait_for_dupes(Console& console);
  // Ends chunk c at the last place in raw[0, have) where a piece ends and
  // keeps the rest in carry_; returns the length of the rest.
  size_t cut(Chunk& c, size_t have);
  // Fills raw[have..] from the file; false at its end or on a read error.
  bool fill(std::vector<char>& raw, size_t* have);
  void apply_chunk(Chunk& c, LogParser* parser, LogProgress* progress,
                   Store& store, Console& console);

  InputFile* file_ = nullptr;
  LogReadPlan plan_;
  std::vector<Chunk> chunks_;
  std::vector<Worker> workers_;
  std::vector<WorkerMap> maps_;  // the applying thread's, one per worker
  std::vector<TagMap> tags_;     // the duplicate thread's, one per worker
  bool dupe_thread_ = false;     // started
  int local_index_ = -1;
  std::vector<char> carry_;  // the reader's: data after the last cut
  std::vector<std::thread> threads_;

  std::mutex mu_;
  std::condition_variable filled_cv_, decoded_cv_, applied_cv_, freed_cv_;
  bool stop_ = false;
  bool input_done_ = false;
  uint64_t filled_ = 0;         // chunks the reader has handed out
  uint64_t next_decode_ = 0;    // the next chunk a worker takes
  uint64_t applied_ = 0;        // chunks counted into the store
  uint64_t freed_ = 0;          // chunks free again
  bool input_applied_ = false;  // the applying thread waits for duplicates
  bool reader_waiting_ = false;
  uint64_t reader_wake_at_ = 0;  // the freed_ the reader waits for
  bool dupes_waiting_ = false;
  uint64_t dupes_wake_at_ = 0;    // the applied_ the duplicate thread waits for
  bool applier_waiting_ = false;  // for the duplicate thread to catch up
  bool out_of_memory_ = false;    // adding a duplicate failed
  std::atomic<bool> data_end_seen_{false};
};

size_t ChunkPipeline::cut(Chunk& c, size_t have) {
  // After the last line feed; a block without one is inside a long line,
  // which goes on in whole pieces, so it is cut after the last whole piece
  // that has no line feed just after it.
  const size_t nl = std::string_view(c.raw.data(), have).rfind('\n');
  c.size = nl != std::string_view::npos
               ? nl + 1
               : (have - 1) / kLogPieceMax * kLogPieceMax;
  c.last = false;
  const size_t rest = have - c.size;
  std::memcpy(carry_.data(), c.raw.data() + c.size, rest);
  return rest;
}

bool ChunkPipeline::start(InputFile& file) {
  file_ = &file;
  try {
    for (int i = 0; i < plan_.workers; ++i) {
      threads_.emplace_back([this, i] { decode(i); });
    }
  } catch (const std::system_error&) {
    if (threads_.empty()) return false;
  }
  try {
    threads_.emplace_back([this] { read(); });
  } catch (const std::system_error&) {
    stop();
    return false;
  }
  // Without it the applying thread adds the duplicates itself.
  if (plan_.dupe_thread) {
    try {
      threads_.emplace_back([this] { add_dupes(); });
      dupe_thread_ = true;
    } catch (const std::system_error&) {
    }
  }
  return true;
}

void ChunkPipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  filled_cv_.notify_all();
  decoded_cv_.notify_all();
  applied_cv_.notify_all();
  freed_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void ChunkPipeline::read_alone(LogParser* parser, LogProgress* progress,
                               Store& store, Console& console) {
  Chunk& c = chunks_[0];
  size_t carried = 0;
  do {
    std::memcpy(c.raw.data(), carry_.data(), carried);
    size_t have = carried;
    if (fill(c.raw, &have)) {
      carried = cut(c, have);
    } else {
      c.size = have;
      c.last = true;
    }
    const size_t size = text_data_end(c.raw.data(), c.size);
    if (size < c.size) c.last = true;
    BlockPieces pieces(c.raw.data(), size);
    TextPiece piece;
    while (pieces.next(&piece)) {
      progress->piece(log_piece_bytes(piece));
      parse_log_line(piece.text, parser, store, console);
    }
  } while (!c.last);
}

bool ChunkPipeline::fill(std::vector<char>& raw, size_t* have) {
  const size_t want = raw.size() - *have;
  const size_t n = file_->read(raw.data() + *have, want);
  *have += n;
  return n == want;
}

void ChunkPipeline::read() {
  size_t carried = 0;
  for (uint64_t seq = 0;; ++seq) {
    Chunk& c = chunks_[seq % chunks_.size()];
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (c.state != Chunk::kFree) {
        // Waits for a few chunks to be free, not just this one, so that
        // the applying thread has to wake it seldom.
        const uint64_t batch = std::max<size_t>(1, chunks_.size() / 4);
        reader_wake_at_ = seq + batch - chunks_.size();
        reader_waiting_ = true;
        freed_cv_.wait(lock,
                       [&] { return stop_ || freed_ >= reader_wake_at_; });
        reader_waiting_ = false;
      }
      if (stop_) break;
    }
    std::memcpy(c.raw.data(), carry_.data(), carried);
    size_t have = carried;
    const bool more = fill(c.raw, &have);
    if (!more) {
      c.size = have;
      c.last = true;
      carried = 0;
    } else {
      carried = cut(c, have);
    }
    if (c.size == 0 && c.last) break;
    {
      std::lock_guard<std::mutex> lock(mu_);
      c.state = Chunk::kFilled;
      filled_ = seq + 1;
    }
    filled_cv_.notify_one();
    if (c.last || data_end_seen_.load(std::memory_order_relaxed)) break;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    input_done_ = true;
  }
  filled_cv_.notify_all();
  decoded_cv_.notify_all();
}

void ChunkPipeline::decode(int worker) {
  Worker& w = workers_[worker];
  for (;;) {
    uint64_t seq;
    {
      std::unique_lock<std::mutex> lock(mu_);
      filled_cv_.wait(
          lock, [&] { return stop_ || next_decode_ < filled_ || input_done_; });
      if (stop_ || next_decode_ >= filled_) return;
      seq = next_decode_++;
    }
    Chunk& c = chunks_[seq % chunks_.size()];
    c.worker = worker;
    c.failed = false;
    try {
      decode_chunk(c, w, plan_);
    } catch (const std::bad_alloc&) {
      c.failed = true;
    }
    if (c.data_end) data_end_seen_.store(true, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mu_);
      c.state = Chunk::kDecoded;
    }
    decoded_cv_.notify_all();
  }
}

void ChunkPipeline::apply(LogParser* parser, LogProgress* progress,
                          Store& store, Console& console) {
  for (uint64_t seq = 0;; ++seq) {
    Chunk& c = chunks_[seq % chunks_.size()];
    bool ready;
    bool out_of_memory;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (c.state != Chunk::kDecoded) {
        decoded_cv_.wait(lock, [&] {
          return c.state == Chunk::kDecoded || (input_done_ && seq >= filled_);
        });
      }
      ready = c.state == Chunk::kDecoded;
      out_of_memory = out_of_memory_;
    }
    if (out_of_memory) wait_for_dupes(console);
    if (!ready) break;
    if (c.failed) console.fail("Out of memory getting read/write buffer");
    apply_chunk(c, parser, progress, store, console);
    const bool end = c.last || c.data_end;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (dupe_thread_) {
        hand_on(c);
      } else {
        free_chunk(c);
      }
    }
    if (end) break;
  }
  wait_for_dupes(console);
}

void ChunkPipeline::hand_on(Chunk& c) {
  c.state = Chunk::kApplied;
  ++applied_;
  if (dupes_waiting_ && applied_ >= dupes_wake_at_) applied_cv_.notify_one();
}

void ChunkPipeline::free_chunk(Chunk& c) {
  c.state = Chunk::kFree;
  ++freed_;
  if (reader_waiting_ && freed_ >= reader_wake_at_) freed_cv_.notify_one();
  if (applier_waiting_ && freed_ == applied_) decoded_cv_.notify_all();
}

void ChunkPipeline::wait_for_dupes(Console& console) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (dupe_thread_) {
      input_applied_ = true;
      applied_cv_.notify_one();
      applier_waiting_ = true;
      decoded_cv_.wait(lock, [&] { return freed_ == applied_; });
      applier_waiting_ = false;
      input_applied_ = false;
    }
    if (!out_of_memory_) return;
  }
  console.fail("%s", kDupeEntryFailure);
}

void ChunkPipeline::add_dupes() {
  for (uint64_t seq = 0;; ++seq) {
    Chunk& c = chunks_[seq % chunks_.size()];
    bool out_of_memory;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (c.state != Chunk::kApplied) {
        // Waits for a few chunks, not just this one, so that the applying
        // thread has to wake it seldom; the end of the input, or the
        // applying thread waiting for it, wakes it at once.
        const uint64_t batch = std::max<size_t>(1, chunks_.size() / 4);
        dupes_wake_at_ = seq + batch;
        dupes_waiting_ = true;
        applied_cv_.wait(lock, [&] {
          return stop_ || applied_ >= dupes_wake_at_ ||
                 (input_applied_ && c.state == Chunk::kApplied);
        });
        dupes_waiting_ = false;
        if (c.state != Chunk::kApplied) return;
      }
      out_of_memory = out_of_memory_;
    }
    TagMap& tags = tags_[c.worker];
    tags.take(c);
    if (!out_of_memory) {
      // The lists are long and seldom in the cache: each is fetched in
      // three steps, some counts ahead.
      const DupeCount* counts = c.dupes.data();
      const size_t n = c.dupes.size();
      try {
        for (size_t i = 0; i < n; ++i) {
          for (int step = 0; step < 3; ++step) {
            const size_t ahead = i + (3 - step) * kPrefetchAhead / 2;
            if (ahead < n) {
              counts[ahead].list->prefetch(tags.hashes[counts[ahead].tag],
                                           step);
            }
          }
          const DupeCount& d = counts[i];
          d.list->add(tags.text(d.tag), d.count, tags.hashes[d.tag]);
        }
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (out_of_memory) out_of_memory_ = true;
      free_chunk(c);
    }
  }
}

void ChunkPipeline::apply_chunk(Chunk& c, LogParser* parser,
                                LogProgress* progress, Store& store,
                                Console& console) {
  WorkerMap& map = maps_[c.worker];
  take_new_keys(c, c.reset_areas, c.new_areas, true, &map.areas);
  take_new_keys(c, c.reset_nodes, c.new_nodes, false, &map.nodes);
  c.dupes.clear();
  ChunkKeys keys{map, c, store, console, local_index_, !dupe_thread_};
  const LogEvent* events = c.events.data();
  const size_t n = c.events.size();
  for (size_t i = 0; i < n; ++i) {
    // With thousands of areas the records a line counts into are seldom
    // in the cache: they are fetched some lines ahead.
    if (i + kPrefetchAhead < n) {
      const LogEvent& e = events[i + kPrefetchAhead];
      if (e.kind == LineKind::kEchomail) {
        if (const void* record = map.areas.keys[e.key].record) {
          const AreaStats* area = static_cast<const AreaStats*>(record);
          __builtin_prefetch(&area->echo_in, 1);
          if (parser->day >= 0 && parser->day < kDailySlots) {
            __builtin_prefetch(&area->daily_in[parser->day], 1);
          }
        }
      }
    }
    const LogEvent& e = events[i];
    progress->piece(e.bytes);
    apply_log_event(e, keys, parser, store, console);
  }
  if (c.resume_at < c.size) {
    // The chunk held more pieces than a worker decodes: the rest is read
    // here, line by line, adding duplicates at once, after the ones
    // counted before.
    if (dupe_thread_) {
      wait_for_dupes(console);
      try {
        for (const DupeCount& d : c.dupes) {
          const MappedKey& k = map.areas.keys[d.tag];
          d.list->add(map.areas.text(k), d.count, k.hash);
        }
      } catch (const std::bad_alloc&) {
        console.fail("%s", kDupeEntryFailure);
      }
      c.dupes.clear();
    }
    BlockPieces pieces(c.raw.data() + c.resume_at, c.size - c.resume_at);
    TextPiece piece;
    while (pieces.next(&piece)) {
      progress->piece(log_piece_bytes(piece));
      parse_log_line(piece.text, parser, store, console);
    }
  }
}

ChunkedLogReader::ChunkedLogReader(const LogReadPlan& plan)
    : pipeline_(std::make_unique<ChunkPipeline>(plan)) {}

ChunkedLogReader::~ChunkedLogReader() = default;

void ChunkedLogReader::read(InputFile& file, LogParser* parser,
                            LogProgress* progress, Store& store,
                            Console& console) {
  if (pipeline_->start(file)) {
    // The threads are done with the file before this returns: the caller
    // closes it, also when the store ends the program.
    try {
      pipeline_->apply(parser, progress, store, console);
    } catch (...) {
      pipeline_->stop();
      throw;
    }
    pipeline_->stop();
  } else {
    pipeline_->read_alone(parser, progress, store, console);
  }
}

}  // namespace rendo
