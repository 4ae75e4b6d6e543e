#include "logread/log_chunks.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace rendo {

ChunkReader::ChunkReader(size_t block)
    : buffer_(std::max(block, kLogPieceMax + 1)) {}

bool ChunkReader::fill(const InputFile& file, uint64_t at) {
  const size_t n = file.read_at(at, buffer_.data(), buffer_.size());
  buffer_at_ = at;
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

// A chunk goes round: a thread claims it, reads and tallies it, and the
// calling thread merges it; then its slot takes the chunk that many
// chunks later.
struct alignas(64) Slot {
  enum State { kFree, kTallying, kReady };
  State state = kFree;
  uint64_t index = 0;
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
  ChunkPipeline(const LogReadPlan& plan, const InputFile& file, int threads)
      : plan_(plan), file_(file), slots_(slot_count(plan, threads)) {
    for (int i = 0; i < threads; ++i) {
      workers_.push_back(std::make_unique<Worker>(plan));
    }
  }
  ~ChunkPipeline() { stop(); }

  // Starts the threads besides the calling one (as many as can be had).
  void start();
  // Merges every chunk in order; the calling thread tallies too whenever
  // the next chunk to merge is not ready.
  void run(LogParser* parser, LogProgress* progress, Store& store,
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
  // The next chunk to tally, or false when there is none to take now.
  // Under mu_.
  bool claim(Slot** slot);
  // Reads and tallies the claimed chunk, outside mu_.
  void tally(Slot& slot, int worker);
  // Hands the tallied chunk to the merge; under mu_.
  void tallied(Slot& slot);
  // Wakes a waiting thread if chunks can be claimed that the threads now
  // tallying will not claim as they finish; under mu_.
  void wake_if_needed();
  void work(int worker);  // a thread besides the calling one
  void stop();

  const LogReadPlan plan_;
  const InputFile& file_;
  std::vector<std::unique_ptr<Worker>> workers_;  // the caller's is last
  std::vector<std::thread> threads_;

  // Threads are woken only when they can go on: one waiting thread when a
  // slot is freed, the caller only when the chunk it waits for is ready.
  // (Waking them all at every hand-over costs more than the work on a
  // machine of many processors, above all on a virtual one.)
  std::mutex mu_;
  std::condition_variable claimable_cv_;  // a slot freed, or stop
  std::condition_variable ready_cv_;      // the awaited chunk tallied
  int idle_threads_ = 0;                  // waiting on claimable_cv_ (mu_)
  int tallying_ = 0;  // threads besides the caller tallying a chunk (mu_)
  bool caller_waiting_ = false;  // on ready_cv_ (mu_)
  // Guarded by mu_: the slots' state, index and results change hands
  // under it (a slot's tally is written only while kTallying, by the
  // thread that claimed it, and read only once kReady, by the caller).
  std::vector<Slot> slots_;
  uint64_t next_claim_ = 0;  // the next chunk to tally (mu_)
  uint64_t merged_ = 0;      // chunks merged (mu_)
  // The first chunk known to hold the end of the data: none after it is
  // claimed (mu_).
  uint64_t last_ = UINT64_MAX;
  bool stop_ = false;  // (mu_)
};

bool ChunkPipeline::claim(Slot** slot) {
  if (stop_ || next_claim_ > last_ || next_claim_ >= merged_ + slots_.size()) {
    return false;
  }
  Slot& s = slots_[next_claim_ % slots_.size()];
  s.state = Slot::kTallying;
  s.index = next_claim_++;
  *slot = &s;
  return true;
}

void ChunkPipeline::tally(Slot& slot, int worker) {
  Worker& w = *workers_[worker];
  slot.worker = worker;
  slot.failed = false;
  try {
    w.tallier.start(&slot.tally);
    slot.end = w.reader.read_chunk(
        file_, slot.index, plan_.chunk_bytes, plan_.overrun,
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
}

void ChunkPipeline::tallied(Slot& slot) {
  slot.state = Slot::kReady;
  if (slot.end.last) last_ = std::min(last_, slot.index);
  if (caller_waiting_ && slot.index == merged_) ready_cv_.notify_one();
}

void ChunkPipeline::wake_if_needed() {
  if (idle_threads_ == 0 || stop_ || next_claim_ > last_) return;
  const uint64_t claimable = merged_ + slots_.size() - next_claim_;
  if (claimable > static_cast<uint64_t>(tallying_)) claimable_cv_.notify_one();
}

void ChunkPipeline::work(int worker) {
  Slot* slot = nullptr;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (slot != nullptr) {
        tallied(*slot);
        --tallying_;
      }
      if (!claim(&slot)) {
        ++idle_threads_;
        claimable_cv_.wait(lock, [&] { return stop_ || claim(&slot); });
        --idle_threads_;
      }
      if (stop_) return;
      ++tallying_;
      // Waking a thread costs the waker much on a virtual machine: the
      // threads wake one another, and the merge wakes one only when none
      // is tallying that would claim the chunk it freed.
      wake_if_needed();
    }
    tally(*slot, worker);
  }
}

void ChunkPipeline::start() {
  for (int i = 0; i + 1 < static_cast<int>(workers_.size()); ++i) {
    try {
      threads_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
      break;  // the threads started so far, and the caller, do the work
    }
  }
}

void ChunkPipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  claimable_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void ChunkPipeline::run(LogParser* parser, LogProgress* progress, Store& store,
                        Console& console) {
  const int caller = static_cast<int>(workers_.size()) - 1;
  // A file of one chunk is read by this thread alone, duplicates too.
  const int dupe_threads = workers_.size() > 1 ? plan_.dupe_threads : 0;
  TallyMerger merger(static_cast<int>(workers_.size()), dupe_threads, parser,
                     progress, store, console);
  for (uint64_t index = 0;; ++index) {
    Slot& slot = slots_[index % slots_.size()];
    // Rather than wait for the chunk to merge, this thread tallies: with a
    // few threads any chunk no thread has taken yet, as the tallying is the
    // larger part; with many only the chunk it waits for, as then merging
    // is the part that holds the others up.
    const bool few = threads_.size() + 1 <= kFewThreads;
    for (;;) {
      Slot* mine = nullptr;
      {
        std::unique_lock<std::mutex> lock(mu_);
        auto ready = [&] {
          return slot.state == Slot::kReady && slot.index == index;
        };
        auto take = [&] {
          return (few || next_claim_ == index) && claim(&mine);
        };
        if (ready()) break;
        if (!take()) {
          caller_waiting_ = true;
          ready_cv_.wait(lock, [&] { return ready() || take(); });
          caller_waiting_ = false;
          if (mine == nullptr) break;
        }
      }
      tally(*mine, caller);
      std::lock_guard<std::mutex> lock(mu_);
      tallied(*mine);
    }
    if (slot.failed) fail_no_memory(console);
    try {
      merger.merge(slot.tally, slot.worker);
    } catch (const std::bad_alloc&) {
      fail_no_memory(console);
    }
    ChunkEnd end = slot.end;
    if (end.stopped_at != UINT64_MAX) {
      // A line that runs on and on: the rest of the chunk piece by piece,
      // counted straight into the store.
      merger.settle_dupes();
      end = workers_[caller]->reader.read_from(
          file_, end.stopped_at, end.in_line, (index + 1) * plan_.chunk_bytes,
          UINT64_MAX, [&](const TextPiece& p) {
            progress->piece(log_piece_bytes(p));
            parse_log_line(log_piece_text(p), parser, store, console);
            return true;
          });
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      slot.state = Slot::kFree;
      ++merged_;
      if (end.last) last_ = std::min(last_, index);
      // One more chunk can be claimed now.
      wake_if_needed();
    }
    if (end.last) {
      merger.settle_dupes();
      return;
    }
  }
}

ChunkedLogReader::ChunkedLogReader(const LogReadPlan& plan) : plan_(plan) {
  plan_.threads = std::max(plan_.threads, 1);
  plan_.chunk_bytes = std::max<uint64_t>(plan_.chunk_bytes, 1);
}

ChunkedLogReader::~ChunkedLogReader() = default;

void ChunkedLogReader::read(const InputFile& file, uint64_t size,
                            LogParser* parser, LogProgress* progress,
                            Store& store, Console& console) {
  // No more threads than the file has chunks.
  const uint64_t chunks = size / plan_.chunk_bytes + 1;
  const int threads =
      static_cast<int>(std::min<uint64_t>(plan_.threads, chunks));
  std::unique_ptr<ChunkPipeline> pipeline;
  try {
    pipeline = std::make_unique<ChunkPipeline>(plan_, file, threads);
  } catch (const std::bad_alloc&) {
    fail_no_memory(console);
  }
  pipeline->start();
  // The threads are done with the file before this returns (the pipeline
  // joins them), also when the store ends the run.
  pipeline->run(parser, progress, store, console);
}

}  // namespace rendo
