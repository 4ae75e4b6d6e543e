// The additions to the duplicate lists that merging a log's chunks makes,
// done in their order either at once or on threads of their own. On a log
// of duplicates from many links they are most of the merge's work (the
// lists of all links rarely fit in the cache), and the merge, on one
// thread, is what reading in chunks waits for on a machine of many
// processors.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"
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

// Adds a batch to its lists in order; throws std::bad_alloc as
// DupeList::add does.
void add_dupe_batch(const DupeBatch& batch);

// Applies batches of additions in the order they are handed over. With
// threads, each list belongs to one of them, which adds to it in order.
class DupeAdder {
 public:
  using AddBatch = void (*)(const DupeBatch&);
  // Up to `threads` threads of this adder's (fewer when no more can be
  // started); with none the batches are added at once. Each batch, or each
  // thread's share of one, goes through `add` (tests put faults there).
  explicit DupeAdder(int threads, AddBatch add = add_dupe_batch);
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
  // A thread's batches, and what it is doing.
  struct Queue {
    std::deque<DupeBatch> queued;
    std::vector<DupeBatch> spare;  // emptied batches to reuse
    bool busy = false;             // a batch is being added
  };
  struct Lane {
    std::thread thread;
    CondVar work_cv;  // a batch queued, or stop
  };
  size_t lane_of(const DupeList* list) const;
  // Queues lane i's pending share for its thread.
  void hand_over(size_t i) EXCLUDES(mu_);
  void work(size_t i, CondVar& work_cv) EXCLUDES(mu_);
  void stop() EXCLUDES(mu_);

  const AddBatch add_;
  // Started and joined by the adder's owner, as are the threads.
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<DupeBatch> pending_;  // each lane's share not yet handed over
  Mutex mu_;
  // One for each lane (and maybe more, of threads that did not start).
  std::vector<Queue> queues_ GUARDED_BY(mu_);
  CondVar done_cv_;                      // a batch added, or failed
  bool failed_ GUARDED_BY(mu_) = false;  // an entry could not be had
  bool stop_ GUARDED_BY(mu_) = false;
};

}  // namespace rendo
