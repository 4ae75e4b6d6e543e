// A limit on the time a test of threads may take: one that deadlocks ends
// the test program with a message instead of hanging the suite.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace rendo::testing {

// Aborts the program, naming the test that made it, if the object still
// lives after `seconds` (generous: the suite runs under valgrind too).
class Deadline {
 public:
  explicit Deadline(int seconds);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace rendo::testing
