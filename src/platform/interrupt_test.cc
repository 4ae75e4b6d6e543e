#include "platform/interrupt.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Files the removal made and then let go of (renamed into place, removed,
// or forgotten when the run went through) are left alone, and the
// interrupt goes back to whoever had it.
TEST(InterruptRemoval, FilesLetGoOfAreLeftAlone) {
  testing::ScratchDir scratch;
  testing::write_file("THERE.MSG", "there before");
  CountingTerm counting;
  {
    InterruptRemoval removal;
    EXPECT_EQ(removal.create("THERE.MSG"), nullptr);
    std::FILE* kept = removal.create("KEPT.MSG");
    std::FILE* moved = removal.create("MOVED.TMP");
    std::FILE* gone = removal.create("GONE.MSG");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(gone, nullptr);
    for (std::FILE* f : {kept, moved, gone}) std::fclose(f);
    EXPECT_EQ(removal.paths().size(), 3u);
    EXPECT_TRUE(removal.rename_over(removal.paths()[1], "MOVED.RPT"));
    EXPECT_TRUE(removal.remove(removal.paths()[1]));
    EXPECT_EQ(removal.paths().size(), 1u);
    removal.forget_all();
    std::raise(SIGTERM);
  }
  EXPECT_EQ(interrupts_seen, 1);
  EXPECT_EQ(testing::directory_names("."),
            (std::vector<std::string>{"KEPT.MSG", "MOVED.RPT", "THERE.MSG"}));
  EXPECT_EQ(testing::read_file("THERE.MSG"), "there before");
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

// An interrupt removes every file a removal made, an open one too, after
// the armed cut; what was there before stays. By a signal, and on Windows
// by a console event, whose thread does it while the program writes on.
void make_files_and_interrupt(const std::string& dir, bool console_event) {
  InterruptRemoval removal;
  std::FILE* open = removal.create(dir + "/2.MSG");
  std::FILE* closed = removal.create(dir + "/3.MSG");
  if (open == nullptr || closed == nullptr) std::_Exit(2);
  std::fclose(closed);
  if (removal.create(dir + "/1.MSG") != nullptr) std::_Exit(2);
  if (console_event) {
    if (!testing::send_console_interrupt()) std::_Exit(2);
    for (int i = 0; i < 100; ++i) {
      std::fputs("more\r", open);
      std::fflush(open);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } else {
    std::raise(SIGTERM);
  }
  std::_Exit(0);
}

TEST_F(InterruptCutDeathTest, InterruptRemovesTheFilesMade) {
  const std::string dir = path_ + ".dir";
  for (bool console_event : {false, true}) {
    SCOPED_TRACE(console_event);
    if (console_event && !testing::kOnWindows) continue;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    testing::write_file(dir + "/1.MSG", "there before");
    if (console_event) {
      EXPECT_EXIT(make_files_and_interrupt(dir, true),
                  testing::ended_by_console_event(), "");
    } else {
      EXPECT_EXIT(make_files_and_interrupt(dir, false),
                  testing::ended_by_signal(SIGTERM), "");
    }
    EXPECT_EQ(testing::directory_names(dir), std::vector<std::string>{"1.MSG"});
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rendo
