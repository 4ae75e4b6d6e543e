// The duplicate threads against adding every batch at once: the same
// entries in the same order in every list, whenever drain() returns; a
// failure on a thread reported, not lost; an adder ended mid-work joined.
#include "logread/log_dupes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "testing/deadline.h"

namespace rendo {
namespace {

using testing::Deadline;

constexpr int kSeconds = 120;

std::string dump(const DupeList& list) {
  std::string text;
  for (const DupeEntry& e : list.entries()) {
    text += std::to_string(e.tag) + ":" + std::to_string(e.dupes) + " ";
  }
  return text;
}

// Batches of additions to `lists`, of a few entries and of many
// thousands, so that shares are handed over both by add() and by
// drain().
std::vector<DupeBatch> random_batches(std::vector<DupeList>& lists,
                                      uint64_t seed, int count) {
  uint64_t x = seed * 2654435761u + 1;
  auto next = [&x](uint64_t n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x % n;
  };
  std::vector<DupeBatch> batches(count);
  for (DupeBatch& batch : batches) {
    const uint64_t size = next(4) == 0 ? 3000 + next(9000) : 1 + next(40);
    for (uint64_t i = 0; i < size; ++i) {
      batch.push_back(DupeAdd{&lists[next(lists.size())],
                              static_cast<uint32_t>(next(500)),
                              static_cast<uint32_t>(1 + next(3))});
    }
  }
  return batches;
}

// `batch` with its additions made to `to` instead of `from` (lists of the
// same length, neither resized).
DupeBatch moved_to(const DupeBatch& batch, std::vector<DupeList>& from,
                   std::vector<DupeList>& to) {
  DupeBatch moved = batch;
  for (DupeAdd& a : moved) a.list = &to[a.list - &from[0]];
  return moved;
}

TEST(DupeAdderTest, ListsHoldWhatAddingAtOnceGivesWheneverDrained) {
  Deadline deadline(kSeconds);
  for (int threads : {0, 1, 2, 3}) {
    std::vector<DupeList> lists(60), expected(60);
    const std::vector<DupeBatch> batches = random_batches(lists, threads, 40);
    DupeAdder adder(threads);
    for (size_t b = 0; b < batches.size(); ++b) {
      DupeBatch batch = batches[b];
      adder.add(&batch);
      EXPECT_TRUE(batch.empty());
      add_dupe_batch(moved_to(batches[b], lists, expected));
      // Drained now and then, and the lists read between (as the merge
      // does before it counts a line into the store itself).
      if (b % 13 == 12 || b + 1 == batches.size()) {
        adder.drain();
        for (size_t i = 0; i < lists.size(); ++i) {
          ASSERT_EQ(dump(lists[i]), dump(expected[i]))
              << threads << " threads, list " << i << ", batch " << b;
        }
      }
    }
  }
}

constexpr uint32_t kPoison = 0xBAD;

// Adds as usual, but a batch with an addition of tag kPoison fails first.
void add_or_fail(const DupeBatch& batch) {
  for (const DupeAdd& a : batch) {
    if (a.tag == kPoison) throw std::bad_alloc();
  }
  add_dupe_batch(batch);
}

TEST(DupeAdderTest, EntryThatCannotBeHadReachesTheMerge) {
  Deadline deadline(kSeconds);
  for (int threads : {0, 1, 3}) {
    std::vector<DupeList> lists(8);
    DupeAdder adder(threads, add_or_fail);
    DupeBatch batch = {{&lists[0], 1, 1}, {&lists[1], kPoison, 1}};
    bool thrown = false;
    try {
      adder.add(&batch);  // at once without threads, else later
      adder.drain();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << threads << " threads";
    if (threads == 0) continue;
    // Further additions fail too once a share is handed over.
    thrown = false;
    try {
      for (int i = 0; i < 100; ++i) {
        DupeBatch more(5000, DupeAdd{&lists[i % 8], 7, 1});
        adder.add(&more);
      }
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << threads << " threads";
  }
}

// Adds slowly, so that the threads are busy and their queues full.
void add_slowly(const DupeBatch& batch) {
  volatile uint64_t sink = 0;
  for (uint64_t i = 0; i < 20000; ++i) sink = sink + i;
  add_dupe_batch(batch);
}

TEST(DupeAdderTest, EndedWhileBusyStopsItsThreads) {
  Deadline deadline(kSeconds);
  for (int threads : {1, 2, 4}) {
    std::vector<DupeList> lists(30);
    const std::vector<DupeBatch> batches = random_batches(lists, 99, 30);
    {
      DupeAdder adder(threads, add_slowly);
      for (DupeBatch batch : batches) adder.add(&batch);
      // Ended without drain(): what is queued is dropped, the batch being
      // added is finished, and the threads are joined.
    }
    // No thread touches the lists any more (ThreadSanitizer would see it),
    // and each holds the first of its additions, in order, none torn.
    std::vector<std::vector<DupeAdd>> own(lists.size());
    for (const DupeBatch& batch : batches) {
      for (const DupeAdd& a : batch) own[a.list - &lists[0]].push_back(a);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
      uint64_t held = 0;
      for (const DupeEntry& e : lists[i].entries()) held += e.dupes;
      DupeList prefix;
      uint64_t sum = 0;
      for (const DupeAdd& a : own[i]) {
        if (sum == held) break;
        prefix.add(a.tag, a.count);
        sum += a.count;
      }
      EXPECT_EQ(dump(lists[i]), dump(prefix))
          << threads << " threads, list " << i;
    }
  }
}

}  // namespace
}  // namespace rendo
