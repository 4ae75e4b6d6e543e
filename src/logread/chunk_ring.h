// An ordered ring of chunks: chunks 0, 1, 2 ... are produced on any of a
// few threads, the calling one included, and consumed on the calling
// thread in their order, with at most a window of them produced ahead of
// the one consumed. The ring knows nothing of what a chunk is: the caller
// keeps a slot of its own for each place in the window, and the ring hands
// each slot from the thread that produces into it to the consumer and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace rendo {

// What is done with each chunk. Slot `slot` is the caller's for chunk
// `chunk` (slot = chunk % slots); between produce() and consume() of a
// chunk no other call touches it.
class ChunkWork {
 public:
  // Produces chunk `chunk` into `slot` on thread `thread` (0 to threads - 1;
  // the calling thread is threads - 1). True when the data ends in this
  // chunk: none after it is produced. What it throws is kept and thrown
  // from ChunkRing::run in the chunk's turn.
  virtual bool produce(uint64_t chunk, size_t slot, int thread) = 0;
  // Consumes chunk `chunk` on the calling thread, every chunk before it
  // consumed already; true when it is the last.
  virtual bool consume(uint64_t chunk, size_t slot) = 0;

 protected:
  ~ChunkWork() = default;
};

class ChunkRing {
 public:
  // `threads` threads in all, the calling one included (at least 1), and a
  // window of `slots` chunks (at least 1). While it waits, the calling
  // thread produces any chunk not taken yet if at most `caller_helps_up_to`
  // threads run, else only the one it waits for (with many threads the
  // consumer is what the others wait for).
  ChunkRing(int threads, size_t slots, int caller_helps_up_to);
  ~ChunkRing();
  ChunkRing(const ChunkRing&) = delete;
  ChunkRing& operator=(const ChunkRing&) = delete;

  size_t slots() const { return slot_count_; }

  // Starts the threads (as many as can be had), consumes chunk after chunk
  // until one is the last, and stops and joins the threads however it
  // returns. Throws what consume() threw, or what produce() threw for the
  // chunk whose turn came.
  void run(ChunkWork& work) EXCLUDES(mu_);
  // The same with two callables of produce()'s and consume()'s form.
  template <class Produce, class Consume>
  void run(Produce&& produce, Consume&& consume);

 private:
  // A slot is free once its chunk is consumed (the counts tell), then
  // taken by the chunk a window later.
  struct Slot {
    uint64_t chunk = 0;        // the last one claimed into it
    bool ready = false;        // produced
    std::exception_ptr error;  // what produce() threw
  };

  // Waits until chunk `chunk` is ready and returns true, or returns false
  // with a chunk the caller is to produce meanwhile in *mine.
  bool await(uint64_t chunk, bool any, uint64_t* mine) REQUIRES(mu_);
  // Takes the next chunk, or returns false when none may be taken now.
  bool claim(uint64_t* chunk) REQUIRES(mu_);
  // Produces a claimed chunk, without the lock.
  bool produce(ChunkWork& work, uint64_t chunk, int thread,
               std::exception_ptr* error) EXCLUDES(mu_);
  // Hands a produced chunk on to the consumer.
  void produced(uint64_t chunk, bool last, std::exception_ptr error)
      REQUIRES(mu_);
  // Wakes a waiting thread if chunks can be claimed that the threads now
  // producing will not claim as they finish.
  void wake_if_needed() REQUIRES(mu_);
  void work(ChunkWork& work, int thread) EXCLUDES(mu_);
  void stop() EXCLUDES(mu_);

  const int thread_count_;
  const size_t slot_count_;
  const int caller_helps_up_to_;
  std::vector<std::thread> threads_;  // started and joined by run()

  // Threads are woken only when they can go on: one waiting thread when a
  // slot is freed, the caller only when the chunk it waits for is ready.
  // (Waking them all at every hand-over costs more than the work on a
  // machine of many processors, above all on a virtual one.)
  Mutex mu_;
  CondVar claimable_cv_;  // a slot freed, or stop
  CondVar ready_cv_;      // the awaited chunk produced
  std::vector<Slot> slots_ GUARDED_BY(mu_);
  int idle_threads_ GUARDED_BY(mu_) = 0;  // waiting on claimable_cv_
  // Threads besides the caller producing a chunk.
  int producing_ GUARDED_BY(mu_) = 0;
  bool caller_waiting_ GUARDED_BY(mu_) = false;  // on ready_cv_
  uint64_t next_claim_ GUARDED_BY(mu_) = 0;      // the next chunk to produce
  uint64_t consumed_ GUARDED_BY(mu_) = 0;        // chunks consumed
  // The first chunk known to be the last: none after it is claimed.
  uint64_t last_ GUARDED_BY(mu_) = UINT64_MAX;
  bool stop_ GUARDED_BY(mu_) = false;
};

template <class Produce, class Consume>
void ChunkRing::run(Produce&& produce, Consume&& consume) {
  struct Work final : ChunkWork {
    Work(Produce& p, Consume& c) : p(p), c(c) {}
    bool produce(uint64_t chunk, size_t slot, int thread) override {
      return p(chunk, slot, thread);
    }
    bool consume(uint64_t chunk, size_t slot) override {
      return c(chunk, slot);
    }
    Produce& p;
    Consume& c;
  } work(produce, consume);
  run(static_cast<ChunkWork&>(work));
}

}  // namespace rendo
