// The additions to the duplicate lists that merging a log's chunks makes,
// done in their order either at once or on threads of their own. On a log
// of duplicates from many links they are most of the merge's work (the
// lists of all links rarely fit in the cache), and the merge, on one
// thread, is what reading in chunks waits for on a machine of many
// processors.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/dupe_list.h"

namespace rendo {

// One addition: `count` duplicates in the area of `tag` to `list`, a list
// of a store record (records do not move while the store grows).
struct DupeAdd {
  DupeList* list;
  uint32_t tag;
  uint32_t count;
};
using DupeBatch = std::vector<DupeAdd>;

// Applies batches of additions in the order they are handed over. With
// threads, each list belongs to one of them, which adds to it in order.
class DupeAdder {
 public:
  // Up to `threads` threads of this adder's (fewer when no more can be
  // started); with none the batches are added at once.
  explicit DupeAdder(int threads);
  // Stops the threads; batches not added yet are dropped (the run ended).
  ~DupeAdder();
  DupeAdder(const DupeAdder&) = delete;
  DupeAdder& operator=(const DupeAdder&) = delete;

  // Adds `batch` (emptied) after those handed over before; with threads,
  // the additions wait until a thread's share is worth waking it for.
  // Throws std::bad_alloc when an entry could not be had, then or (on a
  // thread) some batches earlier.
  void add(DupeBatch* batch);
  // Returns once every batch handed over is added; throws std::bad_alloc as
  // add() does. Until the next add() the lists may be touched directly.
  void drain();

 private:
  struct Lane {
    std::thread thread;
    std::condition_variable work_cv;  // a batch queued, or stop (mu_)
    std::deque<DupeBatch> queued;     // (mu_)
    std::vector<DupeBatch> spare;     // emptied batches to reuse (mu_)
    bool busy = false;                // a batch is being added (mu_)
  };
  static void add_now(const DupeBatch& batch);
  size_t lane_of(const DupeList* list) const;
  // Queues lane i's pending share for its thread.
  void hand_over(size_t i);
  void work(Lane& lane);
  void stop();

  std::vector<std::unique_ptr<Lane>> lanes_;  // of the threads started
  std::vector<DupeBatch> pending_;  // each lane's share not yet handed over
  std::mutex mu_;
  std::condition_variable done_cv_;  // a batch added, or failed (mu_)
  bool failed_ = false;              // an entry could not be had (mu_)
  bool stop_ = false;                // (mu_)
};

}  // namespace rendo
