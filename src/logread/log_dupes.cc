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

DupeAdder::DupeAdder(int threads) {
  try {
    for (int i = 0; i < threads; ++i) {
      auto lane = std::make_unique<Lane>();
      // So that putting a batch back never needs memory.
      lane->spare.reserve(kMostQueued);
      Lane& l = *lane;
      lanes_.push_back(std::move(lane));
      try {
        l.thread = std::thread([this, &l] { work(l); });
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
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  for (const std::unique_ptr<Lane>& lane : lanes_) lane->work_cv.notify_one();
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

void DupeAdder::add_now(const DupeBatch& batch) {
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
    add_now(*batch);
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

void DupeAdder::hand_over(size_t i) {
  Lane& lane = *lanes_[i];
  std::unique_lock<std::mutex> lock(mu_);
  done_cv_.wait(lock,
                [&] { return failed_ || lane.queued.size() < kMostQueued; });
  if (failed_) throw std::bad_alloc();
  lane.queued.push_back(std::move(pending_[i]));
  lane.work_cv.notify_one();
  // The next share goes into a batch the thread is done with, its room
  // kept.
  pending_[i].clear();
  if (!lane.spare.empty()) {
    pending_[i] = std::move(lane.spare.back());
    lane.spare.pop_back();
    pending_[i].clear();
  }
}

void DupeAdder::drain() {
  for (size_t i = 0; i < lanes_.size(); ++i) {
    if (!pending_[i].empty()) hand_over(i);
  }
  std::unique_lock<std::mutex> lock(mu_);
  for (const std::unique_ptr<Lane>& l : lanes_) {
    const Lane& lane = *l;
    done_cv_.wait(
        lock, [&] { return failed_ || (lane.queued.empty() && !lane.busy); });
    if (failed_) throw std::bad_alloc();
  }
}

void DupeAdder::work(Lane& lane) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    lane.work_cv.wait(lock, [&] { return stop_ || !lane.queued.empty(); });
    if (stop_) return;
    DupeBatch batch = std::move(lane.queued.front());
    lane.queued.pop_front();
    lane.busy = true;
    lock.unlock();
    bool failed = false;
    try {
      add_now(batch);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    lock.lock();
    lane.busy = false;
    if (failed) failed_ = true;
    if (lane.spare.size() < kMostQueued) lane.spare.push_back(std::move(batch));
    done_cv_.notify_one();
  }
}

}  // namespace rendo
