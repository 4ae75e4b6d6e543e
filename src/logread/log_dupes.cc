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
    // As many threads as there was memory for; none: added at once.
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
  // low bits of the allocator's alignment.
  const uint64_t a = reinterpret_cast<uintptr_t>(list) >> 4;
  return static_cast<size_t>((a * 0x9e3779b97f4a7c15ull) >> 32) % lanes_.size();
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
  // Each thread's share, in a batch of its own.
  std::vector<DupeBatch> shares(lanes_.size());
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < lanes_.size(); ++i) {
      std::vector<DupeBatch>& spare = lanes_[i]->spare;
      if (!spare.empty()) {
        shares[i] = std::move(spare.back());
        spare.pop_back();
        shares[i].clear();
      }
    }
  }
  if (lanes_.size() == 1) {
    shares[0].swap(*batch);
  } else {
    for (const DupeAdd& a : *batch) shares[lane_of(a.list)].push_back(a);
  }
  batch->clear();
  std::unique_lock<std::mutex> lock(mu_);
  for (size_t i = 0; i < lanes_.size(); ++i) {
    if (shares[i].empty()) continue;
    Lane& lane = *lanes_[i];
    done_cv_.wait(lock,
                  [&] { return failed_ || lane.queued.size() < kMostQueued; });
    if (failed_) throw std::bad_alloc();
    lane.queued.push_back(std::move(shares[i]));
    lane.work_cv.notify_one();
  }
}

void DupeAdder::drain() {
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
