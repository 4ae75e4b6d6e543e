#include "logread/chunk_ring.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace rendo {

ChunkRing::ChunkRing(int threads, size_t slots, int caller_helps_up_to)
    : thread_count_(std::max(threads, 1)),
      slot_count_(std::max<size_t>(slots, 1)),
      caller_helps_up_to_(caller_helps_up_to),
      slots_(slot_count_) {
  threads_.reserve(thread_count_ - 1);
}

ChunkRing::~ChunkRing() { stop(); }

bool ChunkRing::claim(uint64_t* chunk) {
  if (stop_ || next_claim_ > last_ || next_claim_ >= consumed_ + slot_count_) {
    return false;
  }
  Slot& slot = slots_[next_claim_ % slot_count_];
  slot.chunk = next_claim_;
  slot.ready = false;
  *chunk = next_claim_++;
  return true;
}

bool ChunkRing::produce(ChunkWork& work, uint64_t chunk, int thread,
                        std::exception_ptr* error) {
  try {
    return work.produce(chunk, chunk % slot_count_, thread);
  } catch (...) {
    *error = std::current_exception();
    return true;  // nothing after a chunk that failed is of use
  }
}

void ChunkRing::produced(uint64_t chunk, bool last, std::exception_ptr error) {
  Slot& slot = slots_[chunk % slot_count_];
  slot.ready = true;
  slot.error = std::move(error);
  if (last) last_ = std::min(last_, chunk);
  if (caller_waiting_ && chunk == consumed_) ready_cv_.signal();
}

void ChunkRing::wake_if_needed() {
  if (idle_threads_ == 0 || stop_ || next_claim_ > last_) return;
  const uint64_t claimable = consumed_ + slot_count_ - next_claim_;
  if (claimable > static_cast<uint64_t>(producing_)) claimable_cv_.signal();
}

void ChunkRing::work(ChunkWork& work, int thread) {
  bool have = false;
  uint64_t chunk = 0;
  bool last = false;
  std::exception_ptr error;
  for (;;) {
    {
      MutexLock lock(&mu_);
      if (have) {
        produced(chunk, last, std::move(error));
        --producing_;
      }
      if (!claim(&chunk)) {
        ++idle_threads_;
        while (!stop_ && !claim(&chunk)) claimable_cv_.wait(&mu_);
        --idle_threads_;
      }
      if (stop_) return;
      ++producing_;
      // Waking a thread costs the waker much on a virtual machine: the
      // threads wake one another, and the consumer wakes one only when none
      // is producing that would claim the chunk it freed.
      wake_if_needed();
    }
    error = nullptr;
    last = produce(work, chunk, thread, &error);
    have = true;
  }
}

bool ChunkRing::await(uint64_t chunk, bool any, uint64_t* mine) {
  const Slot& slot = slots_[chunk % slot_count_];
  for (;;) {
    if (slot.ready && slot.chunk == chunk) return true;
    if ((any || next_claim_ == chunk) && claim(mine)) return false;
    caller_waiting_ = true;
    ready_cv_.wait(&mu_);
    caller_waiting_ = false;
  }
}

void ChunkRing::stop() {
  {
    MutexLock lock(&mu_);
    stop_ = true;
  }
  claimable_cv_.signal_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void ChunkRing::run(ChunkWork& work) {
  {
    MutexLock lock(&mu_);
    std::fill(slots_.begin(), slots_.end(), Slot{});
    idle_threads_ = 0;
    producing_ = 0;
    caller_waiting_ = false;
    next_claim_ = 0;
    consumed_ = 0;
    last_ = UINT64_MAX;
    stop_ = false;
  }
  // The threads are stopped and joined before this returns or throws: the
  // work and its slots are the caller's.
  struct Stopper {
    ChunkRing* ring;
    ~Stopper() { ring->stop(); }
  } stopper{this};
  for (int i = 0; i + 1 < thread_count_; ++i) {
    try {
      threads_.emplace_back([this, &work, i] { this->work(work, i); });
    } catch (const std::system_error&) {
      break;  // the threads started so far, and the caller, do the work
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  const int caller = thread_count_ - 1;
  const bool any = static_cast<int>(threads_.size()) + 1 <= caller_helps_up_to_;
  for (uint64_t chunk = 0;; ++chunk) {
    const size_t s = chunk % slot_count_;
    std::exception_ptr error;
    for (;;) {
      // Rather than wait for the chunk to consume, this thread produces
      // one: any chunk not taken yet, or only the awaited one.
      uint64_t mine = 0;
      {
        MutexLock lock(&mu_);
        if (await(chunk, any, &mine)) {
          error = std::move(slots_[s].error);
          break;
        }
      }
      std::exception_ptr e;
      const bool last = produce(work, mine, caller, &e);
      MutexLock lock(&mu_);
      produced(mine, last, std::move(e));
    }
    if (error) std::rethrow_exception(error);
    const bool last = work.consume(chunk, s);
    MutexLock lock(&mu_);
    ++consumed_;
    if (last) {
      last_ = std::min(last_, chunk);
      return;
    }
    // One more chunk can be claimed now.
    wake_if_needed();
  }
}

}  // namespace rendo
