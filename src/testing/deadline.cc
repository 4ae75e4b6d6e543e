/*
 * The constructor starts a watcher thread that sleeps until the destructor sets done_ or the time
 * runs out, when it aborts the process.
 */
#include "testing/deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace rendo::testing {

Deadline::Deadline(int seconds) {
  // Looked up on the constructing thread; it is null outside a running test.
  const ::testing::TestInfo* test =
      ::testing::UnitTest::GetInstance()->current_test_info();
  std::string what = test == nullptr ? "a test"
                                     : std::string(test->test_suite_name()) +
                                           "." + test->name();
  watcher_ = std::thread([this, what = std::move(what), seconds] {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::seconds(seconds),
                      [this] { return done_; })) {
      std::fprintf(stderr, "%s: still running after %d s, deadlocked\n",
                   what.c_str(), seconds);
      std::fflush(stderr);
      std::abort();
    }
  });
}

Deadline::~Deadline() {
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the watcher's check
    // and its sleep.
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  cv_.notify_one();
  watcher_.join();
}

}  // namespace rendo::testing
