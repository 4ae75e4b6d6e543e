// The ring on its own, with work that checks every hand-over as it
// happens: chunks consumed in order, each produced before it is consumed,
// never more than the window ahead, no two chunks in one slot at once, the
// threads joined however a run ends. Run under ThreadSanitizer as well:
// each slot holds a plain value written by its producer and read by the
// consumer, so a hand-over without ordering is a race it reports.
#include "logread/chunk_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/deadline.h"

namespace rendo {
namespace {

using testing::Deadline;

// A ring that loses a chunk waits for it for ever.
constexpr int kSeconds = 120;

// Keeps a thread busy for a while that differs from chunk to chunk, so
// that the threads finish out of order.
void dawdle(uint64_t chunk) {
  volatile uint64_t sink = 0;
  const uint64_t rounds = (chunk * 2654435761u) % 7 * 300;
  for (uint64_t i = 0; i < rounds; ++i) sink = sink + i;
}

struct Boom {
  uint64_t chunk;
};

// Chunks 0 to `last` and what became of them.
class Checked {
 public:
  struct Plan {
    int threads;
    size_t slots;
    int helps_up_to;
    uint64_t last;      // the chunk that ends the run
    bool produce_ends;  // produce() says so too, not only consume()
    uint64_t produce_throws = UINT64_MAX;  // at this chunk
    uint64_t consume_throws = UINT64_MAX;
  };

  explicit Checked(const Plan& plan)
      : plan_(plan),
        slots_(plan.slots),
        times_produced_(plan.last + plan.slots + 1) {}

  void run(ChunkRing& ring) {
    ring.run(
        [this](uint64_t chunk, size_t slot, int thread) {
          return produce(chunk, slot, thread);
        },
        [this](uint64_t chunk, size_t slot) { return consume(chunk, slot); });
  }

  // The chunks consumed, and produce() calls still under way (none once
  // run() is back: the threads are joined).
  uint64_t consumed() const { return consumed_; }
  int producing() const { return producing_; }
  // The first hand-over that went wrong, or "".
  std::string first_fault() const { return faulted_ ? first_fault_ : ""; }

  // Every chunk up to the last produced exactly once, none beyond the
  // window past it.
  void expect_each_produced_once(uint64_t up_to) const {
    for (uint64_t c = 0; c < times_produced_.size(); ++c) {
      if (c <= up_to) {
        EXPECT_EQ(times_produced_[c], 1) << "chunk " << c;
      } else {
        EXPECT_LE(times_produced_[c], 1) << "chunk " << c;
      }
    }
  }

 private:
  struct Slot {
    std::atomic<bool> busy{false};   // produced into, not consumed yet
    uint64_t value = 0;              // plain: the ring orders its accesses
    std::unique_ptr<uint64_t> held;  // freed by the next user of the slot
  };

  bool produce(uint64_t chunk, size_t slot, int thread) {
    ++producing_;
    if (slot != chunk % plan_.slots) fault("slot of chunk", chunk);
    // Produced only once the chunk a window before it is consumed.
    if (chunk >= consumed_ + plan_.slots) fault("window exceeded", chunk);
    if (chunk >= times_produced_.size()) {
      fault("produced far past the last", chunk);
      --producing_;
      return true;
    }
    if (thread == plan_.threads - 1 && plan_.threads > plan_.helps_up_to &&
        chunk != consumed_) {
      fault("caller produced a chunk it did not wait for", chunk);
    }
    if (slots_[slot].busy.exchange(true)) fault("slot shared", chunk);
    ++times_produced_[chunk];
    dawdle(chunk);
    slots_[slot].value = chunk * 7 + 1;
    slots_[slot].held = std::make_unique<uint64_t>(chunk);
    --producing_;
    if (chunk == plan_.produce_throws) throw Boom{chunk};
    return plan_.produce_ends && chunk >= plan_.last;
  }

  bool consume(uint64_t chunk, size_t slot) {
    if (chunk != consumed_) fault("out of order", chunk);
    if (slot != chunk % plan_.slots) fault("slot of chunk", chunk);
    if (!slots_[slot].busy || slots_[slot].value != chunk * 7 + 1 ||
        *slots_[slot].held != chunk) {
      fault("consumed before produced", chunk);
    }
    if (chunk == plan_.consume_throws) throw Boom{chunk};
    slots_[slot].busy = false;
    ++consumed_;
    return chunk >= plan_.last;
  }

  void fault(const char* what, uint64_t chunk) {
    // Seen from any thread: kept for the test's own thread to report.
    std::string text = std::string(what) + " at chunk " + std::to_string(chunk);
    bool expected = false;
    if (faulted_.compare_exchange_strong(expected, true)) first_fault_ = text;
  }

  const Plan plan_;
  std::vector<Slot> slots_;
  std::vector<std::atomic<int>> times_produced_;
  std::atomic<uint64_t> consumed_{0};
  std::atomic<int> producing_{0};
  std::atomic<bool> faulted_{false};
  std::string first_fault_;
};

std::string describe(const Checked::Plan& p) {
  return std::to_string(p.threads) + " threads, " + std::to_string(p.slots) +
         " slots, caller helps up to " + std::to_string(p.helps_up_to) +
         " threads, last chunk " + std::to_string(p.last) +
         (p.produce_ends ? " (found by produce)" : "");
}

TEST(ChunkRingTest, ChunksConsumedInOrderWithinTheWindow) {
  Deadline deadline(kSeconds);
  // One thread and many, more threads than chunks, a window of one chunk
  // and of many, the caller producing any chunk or only the awaited one;
  // each ring run twice.
  for (int threads : {1, 2, 3, 8}) {
    for (size_t slots : {1, 2, 7}) {
      for (int helps : {0, 100}) {
        for (uint64_t last : {0, 5, 60}) {
          ChunkRing ring(threads, slots, helps);
          ASSERT_EQ(ring.slots(), slots);
          for (int round = 0; round < 2; ++round) {
            const Checked::Plan plan{threads, slots, helps, last,
                                     (last + round) % 2 == 0};
            Checked work(plan);
            work.run(ring);
            EXPECT_EQ(work.first_fault(), "") << describe(plan);
            EXPECT_EQ(work.consumed(), last + 1) << describe(plan);
            EXPECT_EQ(work.producing(), 0) << describe(plan);
            work.expect_each_produced_once(last);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// Runs `plan` on `ring` and expects the Boom of chunk `at` out of run(),
// with the chunks before it consumed and every thread joined before the
// exception left run(), in the middle of producing the chunks ahead as
// they were.
void expect_thrown_at(const Checked::Plan& plan, ChunkRing& ring, uint64_t at) {
  Checked work(plan);
  try {
    work.run(ring);
    ADD_FAILURE() << "no exception, " << describe(plan);
  } catch (const Boom& boom) {
    EXPECT_EQ(boom.chunk, at) << describe(plan);
  }
  EXPECT_EQ(work.producing(), 0) << describe(plan);
  EXPECT_EQ(work.consumed(), at) << describe(plan);
  EXPECT_EQ(work.first_fault(), "") << describe(plan);
}

TEST(ChunkRingTest, ConsumerThatThrowsStopsTheThreads) {
  Deadline deadline(kSeconds);
  for (int threads : {1, 2, 4, 16}) {
    for (uint64_t at : {0, 3, 40}) {
      const Checked::Plan plan{threads, 6, 4, 100, false, UINT64_MAX, at};
      ChunkRing ring(threads, plan.slots, plan.helps_up_to);
      expect_thrown_at(plan, ring, at);
    }
  }
}

TEST(ChunkRingTest, ProducerThatThrowsIsThrownInItsTurn) {
  Deadline deadline(kSeconds);
  // Whichever thread produced it, the failure comes after every chunk
  // before it is consumed, and none after it.
  for (int threads : {1, 2, 3, 8}) {
    for (int helps : {0, 100}) {
      for (uint64_t at : {0, 1, 9, 30}) {
        const Checked::Plan plan{threads, 4, helps, 60, false, at};
        ChunkRing ring(threads, plan.slots, plan.helps_up_to);
        expect_thrown_at(plan, ring, at);
        // A ring that failed runs again from the start.
        Checked again(Checked::Plan{threads, 4, helps, 20, true});
        again.run(ring);
        EXPECT_EQ(again.consumed(), 21u) << describe(plan);
        EXPECT_EQ(again.first_fault(), "") << describe(plan);
      }
    }
  }
}

TEST(ChunkRingTest, LastChunkFoundByTheConsumerStopsBusyProducers) {
  Deadline deadline(kSeconds);
  // Only the consumer learns where the data ends, while the other threads
  // are producing the chunks after it: they finish, are joined, and no
  // chunk after the last is consumed.
  for (int threads : {2, 4, 8, 16}) {
    for (uint64_t last : {0, 2, 25}) {
      const Checked::Plan plan{threads, 12, 4, last, false};
      ChunkRing ring(threads, plan.slots, plan.helps_up_to);
      Checked work(plan);
      work.run(ring);
      EXPECT_EQ(work.consumed(), last + 1) << describe(plan);
      EXPECT_EQ(work.producing(), 0) << describe(plan);
      EXPECT_EQ(work.first_fault(), "") << describe(plan);
      work.expect_each_produced_once(last);
    }
  }
}

}  // namespace
}  // namespace rendo
