#include "logread/log_chunks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "logread/chunk_ring.h"

namespace rendo {

ChunkReader::ChunkReader(size_t block)
    : buffer_(std::max(block, kLogPieceMax + 1)) {}

bool ChunkReader::fill(const InputFile& file, uint64_t at) {
  const size_t n = file.read_at(at, buffer_.data(), buffer_.size());
  buffer_at_ = at;
  read_ = n;
  size_ = text_data_end(buffer_.data(), n);
  at_end_ = size_ < buffer_.size();
  nul_.reset();
  return size_ > 0;
}

uint64_t ChunkReader::line_start(const InputFile& file, uint64_t from,
                                 uint64_t before, bool* data_ends) {
  // A line begins after every line feed: the first one at or after
  // from - 1 ends the line the chunk before holds last.
  *data_ends = false;
  for (uint64_t at = from - 1; at + 1 < before;) {
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(buffer_.size(), before - 1 - at));
    const size_t n = file.read_at(at, buffer_.data(), want);
    if (const void* nl = std::memchr(buffer_.data(), '\n', n)) {
      return at + (static_cast<const char*>(nl) - buffer_.data()) + 1;
    }
    if (n < want) {
      *data_ends = true;
      return UINT64_MAX;
    }
    at += n;
  }
  return UINT64_MAX;
}

namespace {

[[noreturn]] void fail_no_memory(Console& console) {
  console.fail("Out of memory getting read/write buffer");
}

// What a chunk holds from its tally to its merge: the ring (chunk_ring.h)
// hands it from the thread that tallies it to the calling thread.
struct alignas(64) Slot {
  int worker = 0;
  bool failed = false;  // out of memory while tallying
  ChunkEnd end;
  ChunkTally tally;
};

// What each thread has of its own.
struct alignas(64) Worker {
  Worker(const LogReadPlan& plan)
      : reader(plan.read_block), tallier(plan.worker_keys, plan.scan) {}
  ChunkReader reader;
  Tallier tallier;
};

}  // namespace

class ChunkPipeline {
 public:
  ChunkPipeline(const LogReadPlan& plan, const InputFile& file, uint64_t from,
                int threads)
      : plan_(plan),
        file_(file),
        from_(from),
        // With a few threads the calling one tallies any chunk no thread
        // has taken yet, as the tallying is the larger part; with many only
        // the chunk it waits for, as then merging is the part that holds
        // the others up.
        ring_(threads, slot_count(plan, threads), kFewThreads),
        slots_(ring_.slots()) {
    for (int i = 0; i < threads; ++i) {
      workers_.push_back(std::make_unique<Worker>(plan));
    }
  }

  // Merges every chunk in order; the calling thread tallies too whenever
  // the next chunk to merge is not ready. Returns where the data ended.
  DataEnd run(LogParser* parser, LogProgress* progress, Store& store,
              Console& console);

 private:
  static size_t slot_count(const LogReadPlan& plan, int threads) {
    if (plan.chunks > 0) return plan.chunks;
    // With a few threads the calling one tallies too, and the others then
    // go on meanwhile only if room is left for what they tally: three
    // chunks a thread (measured 6 to 10 % faster on two and four
    // processors than one and a half).
    const size_t n = static_cast<size_t>(threads);
    return n <= kFewThreads ? 3 * n : std::max<size_t>(2, n * 3 / 2);
  }
  // Reads and tallies chunk `index` into `slot` on thread `worker`; true
  // when the data ends in it.
  bool tally(uint64_t index, Slot& slot, int worker);

  const LogReadPlan plan_;
  const InputFile& file_;
  const uint64_t from_;  // where the first chunk begins
  ChunkRing ring_;
  std::vector<std::unique_ptr<Worker>> workers_;  // the caller's is last
  std::vector<Slot> slots_;                       // one a place in the ring
};

bool ChunkPipeline::tally(uint64_t index, Slot& slot, int worker) {
  Worker& w = *workers_[worker];
  slot.worker = worker;
  slot.failed = false;
  try {
    w.tallier.start(&slot.tally);
    slot.end = w.reader.read_chunk(
        file_, from_, index, plan_.chunk_bytes, plan_.overrun,
        [&](const TextPiece& p) {
          return w.tallier.piece(log_piece_text(p), log_piece_bytes(p));
        },
        [&](const char* at, const char* stop, const char* end, bool* more) {
          return w.tallier.echomail_lines(at, stop, end, more);
        });
    w.tallier.finish();
  } catch (const std::bad_alloc&) {
    slot.failed = true;
    slot.end = ChunkEnd{true};
  }
  return slot.end.last;
}

DataEnd ChunkPipeline::run(LogParser* parser, LogProgress* progress,
                           Store& store, Console& console) {
  const int caller = static_cast<int>(workers_.size()) - 1;
  // A file of one chunk is read by this thread alone, duplicates too.
  const int dupe_threads = workers_.size() > 1 ? plan_.dupe_threads : 0;
  TallyMerger merger(static_cast<int>(workers_.size()), dupe_threads, parser,
                     progress, store, console);
  auto produce = [&](uint64_t index, size_t slot, int worker) {
    return tally(index, slots_[slot], worker);
  };
  DataEnd data;
  auto consume = [&](uint64_t index, size_t s) {
    Slot& slot = slots_[s];
    if (slot.failed) fail_no_memory(console);
    try {
      merger.merge(slot.tally, slot.worker);
    } catch (const std::bad_alloc&) {
      fail_no_memory(console);
    }
    ChunkEnd end = slot.end;
    if (end.stopped()) {
      // A line that runs on and on: the rest of the chunk piece by piece,
      // counted straight into the store.
      merger.settle_dupes();
      end = workers_[caller]->reader.read_from(
          file_, end.stopped_at, end.in_line,
          from_ + (index + 1) * plan_.chunk_bytes, UINT64_MAX,
          [&](const TextPiece& p) {
            progress->piece(log_piece_bytes(p));
            parse_log_line(log_piece_text(p), parser, store, console);
            return true;
          });
    }
    if (end.last) {
      merger.settle_dupes();
      data = end.data();
    }
    return end.last;
  };
  // The threads are done with the file and the slots before this returns
  // or throws (the ring joins them), also when the store ends the run.
  ring_.run(produce, consume);
  return data;
}

ChunkedLogReader::ChunkedLogReader(const LogReadPlan& plan) : plan_(plan) {
  plan_.threads = std::max(plan_.threads, 1);
  plan_.chunk_bytes = std::max<uint64_t>(plan_.chunk_bytes, 1);
}

ChunkedLogReader::~ChunkedLogReader() = default;

DataEnd ChunkedLogReader::read(const InputFile& file, uint64_t from,
                               uint64_t size, LogParser* parser,
                               LogProgress* progress, Store& store,
                               Console& console) {
  // No more threads than the file has chunks.
  const uint64_t chunks =
      (size > from ? size - from : 0) / plan_.chunk_bytes + 1;
  const int threads =
      static_cast<int>(std::min<uint64_t>(plan_.threads, chunks));
  std::unique_ptr<ChunkPipeline> pipeline;
  try {
    pipeline = std::make_unique<ChunkPipeline>(plan_, file, from, threads);
  } catch (const std::bad_alloc&) {
    fail_no_memory(console);
  }
  return pipeline->run(parser, progress, store, console);
}

}  // namespace rendo
