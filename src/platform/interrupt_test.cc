#include "platform/interrupt.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "testing/system.h"
#include "testing/test_env.h"

namespace rendo {
namespace {

volatile std::sig_atomic_t interrupts_seen = 0;
extern "C" void count_interrupt(int sig) {
  interrupts_seen = interrupts_seen + 1;
  // Windows' C library puts back the default before it calls a handler.
  std::signal(sig, count_interrupt);
}

// A handler of the test's own for SIGTERM, put back afterwards.
class CountingTerm {
 public:
  CountingTerm() {
    interrupts_seen = 0;
    old_ = std::signal(SIGTERM, count_interrupt);
  }
  ~CountingTerm() { std::signal(SIGTERM, old_); }

 private:
  void (*old_)(int) = SIG_DFL;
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
    std::raise(SIGTERM);
  }
  EXPECT_EQ(interrupts_seen, 1);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testing::read_file("H.DAT"), "old\nnew\n");
}

TEST(InterruptHold, InterruptsWaitUntilTheHoldEnds) {
  CountingTerm counting;
  {
    InterruptHold hold;
    std::raise(SIGTERM);
    EXPECT_EQ(interrupts_seen, 0);
  }
  EXPECT_EQ(interrupts_seen, 1);
}

// The program's last step: the hold begins while the cut is armed, and the
// cut is disarmed inside it. An interrupt then waits for the hold's end and
// goes to whoever had it before the cut; the file stays whole.
TEST(InterruptHold, CutDisarmedInsideTheHoldLeavesTheInterruptWaiting) {
  testing::ScratchDir scratch;
  testing::write_file("H.DAT", "old\n");
  AppendFile file;
  ASSERT_TRUE(file.open("H.DAT"));
  CountingTerm counting;
  InterruptCut cut;
  cut.arm(file, file.size_at_open());
  ASSERT_TRUE(file.append("new\n"));
  {
    InterruptHold hold;
    cut.disarm();
    std::raise(SIGTERM);
    EXPECT_EQ(interrupts_seen, 0);
  }
  EXPECT_EQ(interrupts_seen, 1);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(testing::read_file("H.DAT"), "old\nnew\n");
}

// The file a death test's child cuts. On Windows the child runs the test
// again from its start (on POSIX it is forked at the statement), so the
// parent names its file in the environment for the child to find.
constexpr char kFileVariable[] = "RENDO_INTERRUPT_TEST_FILE";

class InterruptCutDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* given = std::getenv(kFileVariable)) {
      path_ = given;  // in the child, on Windows
      return;
    }
    scratch_.emplace();
    path_ = scratch_->path() + "/H.DAT";
    name_.emplace(kFileVariable, path_.c_str());
  }

  std::optional<testing::ScratchDir> scratch_;
  std::optional<testing::ScopedEnv> name_;
  std::string path_;
};

// Appends to the file with the cut armed, raises `sig` (inside a hold that
// ends after one more append and the file "<path>.LATER" when `in_hold`),
// and would end with status 0 if the signal did not end the process.
void append_and_interrupt(const std::string& path, int sig, bool in_hold) {
  AppendFile file;
  if (!file.open(path)) std::_Exit(2);
  InterruptCut cut;
  cut.arm(file, file.size_at_open());
  if (!file.append("new\n")) std::_Exit(2);
  if (in_hold) {
    InterruptHold hold;
    std::raise(sig);
    if (!file.append("held\n")) std::_Exit(2);
    testing::write_file(path + ".LATER", "");
  } else {
    std::raise(sig);
  }
  std::_Exit(0);
}

TEST_F(InterruptCutDeathTest, SignalCutsTheFileBackAndEndsTheProcess) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    testing::write_file(path_, "old\n");
    EXPECT_EXIT(append_and_interrupt(path_, sig, false),
                testing::ended_by_signal(sig), "");
    EXPECT_EQ(testing::read_file(path_), "old\n");
  }
}

TEST_F(InterruptCutDeathTest, SignalInAHoldCutsWhenTheHoldEnds) {
  testing::write_file(path_, "old\n");
  EXPECT_EXIT(append_and_interrupt(path_, SIGTERM, true),
              testing::ended_by_signal(SIGTERM), "");
  EXPECT_TRUE(testing::file_exists(path_ + ".LATER"));
  EXPECT_EQ(testing::read_file(path_), "old\n");
}

// Windows' console events come on a thread of the system's own: it stops
// the thread that writes, cuts the file and ends the process.
void append_and_send_console_interrupt(const std::string& path) {
  AppendFile file;
  if (!file.open(path)) std::_Exit(2);
  InterruptCut cut;
  cut.arm(file, file.size_at_open());
  if (!file.append("new\n")) std::_Exit(2);
  if (!testing::send_console_interrupt()) std::_Exit(2);
  for (int i = 0; i < 100; ++i) {
    if (!file.append("more\n")) std::_Exit(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::_Exit(0);
}

// In a hold, the event's thread waits: the program goes on and writes
// "LATER" before the hold ends; then the file is cut and the process ends.
void send_console_interrupt_in_a_hold(const std::string& path) {
  AppendFile file;
  if (!file.open(path)) std::_Exit(2);
  InterruptCut cut;
  cut.arm(file, file.size_at_open());
  if (!file.append("new\n")) std::_Exit(2);
  {
    InterruptHold hold;
    if (!testing::send_console_interrupt()) std::_Exit(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!file.append("held\n")) std::_Exit(2);
    testing::write_file(path + ".LATER", "");
  }
  std::this_thread::sleep_for(std::chrono::seconds(10));
  std::_Exit(0);
}

TEST_F(InterruptCutDeathTest, ConsoleEventCutsTheFileBackAndEndsTheProcess) {
  if (!testing::kOnWindows) {
    GTEST_SKIP() << "Windows only: console control events";
  }
  testing::write_file(path_, "old\n");
  EXPECT_EXIT(append_and_send_console_interrupt(path_),
              testing::ended_by_console_event(), "");
  EXPECT_EQ(testing::read_file(path_), "old\n");
}

TEST_F(InterruptCutDeathTest, ConsoleEventInAHoldWaitsForItsEnd) {
  if (!testing::kOnWindows) {
    GTEST_SKIP() << "Windows only: console control events";
  }
  testing::write_file(path_, "old\n");
  EXPECT_EXIT(send_console_interrupt_in_a_hold(path_),
              testing::ended_by_console_event(), "");
  EXPECT_TRUE(testing::file_exists(path_ + ".LATER"));
  EXPECT_EQ(testing::read_file(path_), "old\n");
}

}  // namespace
}  // namespace rendo
