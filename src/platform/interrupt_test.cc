#include "platform/interrupt.h"

#include <signal.h>

#include "gtest/gtest.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

volatile sig_atomic_t interrupts_seen = 0;
extern "C" void count_interrupt(int) { interrupts_seen = interrupts_seen + 1; }

// A handler of the test's own for SIGTERM, put back afterwards.
class CountingTerm {
 public:
  CountingTerm() {
    interrupts_seen = 0;
    struct sigaction action = {};
    action.sa_handler = count_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &old_);
  }
  ~CountingTerm() { sigaction(SIGTERM, &old_, nullptr); }

 private:
  struct sigaction old_;
};

// What cutting does on an interrupt is seen end to end (the program's
// interrupted runs); here: disarming gives the interrupt back to whoever
// had it, and the file is not touched.
TEST(InterruptCut, DisarmPutsBackWhatWasThere) {
  testing::ScratchDir scratch;
  testing::write_file("H.DAT", "old\n");
  AppendFile file;
  ASSERT_TRUE(file.open("H.DAT"));
  ASSERT_TRUE(file.append("new\n"));
  CountingTerm counting;
  {
    InterruptCut cut;
    cut.arm(file, file.size_at_open());
    cut.disarm();
    raise(SIGTERM);
  }
  EXPECT_EQ(interrupts_seen, 1);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testing::read_file("H.DAT"), "old\nnew\n");
}

TEST(InterruptHold, InterruptsWaitUntilTheHoldEnds) {
  CountingTerm counting;
  {
    InterruptHold hold;
    raise(SIGTERM);
    EXPECT_EQ(interrupts_seen, 0);
  }
  EXPECT_EQ(interrupts_seen, 1);
}

}  // namespace
}  // namespace rendo
