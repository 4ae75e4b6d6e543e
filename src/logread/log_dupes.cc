#include "logread/log_dupes.h"

#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

namespace rendo {

namespace {

// Batches queued at most for a thread, so that the memory stays bounded
// when it falls behind; a chunk's batch is a few thousand additions.
constexpr size_t kMostQueued = 2;
// Additions gathered for a thread before it is woken: a wake costs the
// waker several microseconds on a virtual machine, and the merge, which
// wakes, is what the other threads wait for.
constexpr size_t kHandOver = 4096;

}  // namespace

DupeAdder::DupeAdder(int threads, AddBatch add) : add_(add) {
  try {
    {
      MutexLock lock(&mu_);
      queues_.resize(threads);
      // So that putting a batch back never needs memory.
      for (Queue& queue : queues_) queue.spare.reserve(kMostQueued);
    }
    for (int i = 0; i < threads; ++i) {
      lanes_.push_back(std::make_unique<Lane>());
      Lane& lane = *lanes_.back();
      try {
        lane.thread = std::thread([this, i, &lane] { work(i, lane.work_cv); });
      } catch (const std::system_error&) {
        lanes_.pop_back();
        break;  // the threads started so far do the work
      }
    }
  } catch (const std::bad_alloc&) {
    // As many threads as there was memory for.
  }
  try {
    pending_.resize(lanes_.size());
  } catch (const std::bad_alloc&) {
    stop();  // none: added at once
  }
}

DupeAdder::~DupeAdder() { stop(); }

void DupeAdder::stop() {
  {
    MutexLock lock(&mu_);
    stop_ = true;
  }
  for (const std::unique_ptr<Lane>& lane : lanes_) lane->work_cv.signal();
  for (const std::unique_ptr<Lane>& lane : lanes_) lane->thread.join();
  lanes_.clear();
}

size_t DupeAdder::lane_of(const DupeList* list) const {
  // Records are allocated one by one: their addresses differ beyond the
  // low bits of the allocator's alignment. The product's top bits are the
  // ones every address bit stirs (lower ones left one of two threads twice
  // the other's share).
  const uint64_t a = reinterpret_cast<uintptr_t>(list) >> 4;
  const uint64_t top = (a * 0x9e3779b97f4a7c15ull) >> 32;
  return static_cast<size_t>((top * lanes_.size()) >> 32);
}

void add_dupe_batch(const DupeBatch& batch) {
  // Each list is asked for a few additions ahead.
  constexpr size_t kAhead = 8;
  const size_t n = batch.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) batch[i + kAhead].list->prefetch(batch[i + kAhead].tag);
    batch[i].list->add(batch[i].tag, batch[i].count);
  }
}

void DupeAdder::add(DupeBatch* batch) {
  if (lanes_.empty()) {
    add_(*batch);
    batch->clear();
    return;
  }
  if (lanes_.size() == 1) {
    pending_[0].insert(pending_[0].end(), batch->begin(), batch->end());
  } else {
    for (const DupeAdd& a : *batch) pending_[lane_of(a.list)].push_back(a);
  }
  batch->clear();
  for (size_t i = 0; i < lanes_.size(); ++i) {
    if (pending_[i].size() >= kHandOver) hand_over(i);
  }
}

// The queues are named by index at every use, not through a reference, so
// that the analysis sees each access.
void DupeAdder::hand_over(size_t i) {
  MutexLock lock(&mu_);
  while (!failed_ && queues_[i].queued.size() >= kMostQueued) {
    done_cv_.wait(&mu_);
  }
  if (failed_) throw std::bad_alloc();
  queues_[i].queued.push_back(std::move(pending_[i]));
  lanes_[i]->work_cv.signal();
  // The next share goes into a batch the thread is done with, its room
  // kept.
  pending_[i].clear();
  if (!queues_[i].spare.empty()) {
    pending_[i] = std::move(queues_[i].spare.back());
    queues_[i].spare.pop_back();
    pending_[i].clear();
  }
}

void DupeAdder::drain() {
  for (size_t i = 0; i < lanes_.size(); ++i) {
    if (!pending_[i].empty()) hand_over(i);
  }
  MutexLock lock(&mu_);
  for (size_t i = 0; i < lanes_.size(); ++i) {
    while (!failed_ && (!queues_[i].queued.empty() || queues_[i].busy)) {
      done_cv_.wait(&mu_);
    }
    if (failed_) throw std::bad_alloc();
  }
}

void DupeAdder::work(size_t i, CondVar& work_cv) {
  MutexLock lock(&mu_);
  for (;;) {
    while (!stop_ && queues_[i].queued.empty()) work_cv.wait(&mu_);
    if (stop_) return;
    DupeBatch batch = std::move(queues_[i].queued.front());
    queues_[i].queued.pop_front();
    queues_[i].busy = true;
    mu_.unlock();
    bool failed = false;
    try {
      add_(batch);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    mu_.lock();
    queues_[i].busy = false;
    if (failed) failed_ = true;
    if (queues_[i].spare.size() < kMostQueued) {
      queues_[i].spare.push_back(std::move(batch));
    }
    done_cv_.signal();
  }
}

}  // namespace rendo
