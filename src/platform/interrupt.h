// Interrupts of the process (SIGINT, SIGTERM and SIGHUP here; a console
// control event elsewhere) while a history block waits for the run's
// outcome: the block must not outlive a run that is stopped halfway.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace rendo {

// While armed, an interrupt cuts the file back to the given length, has
// that on disk and then ends the process at once, without a message, as
// the interrupt would have (killed by the signal). A signal the process
// ignored before arm() (nohup) stays ignored. At most one is armed at a
// time; it must be disarmed before its file is closed.
class InterruptCut {
 public:
  InterruptCut() = default;
  ~InterruptCut() { disarm(); }
  InterruptCut(const InterruptCut&) = delete;
  InterruptCut& operator=(const InterruptCut&) = delete;

  void arm(const AppendFile& file, uint64_t length);
  // Puts back what the interrupts did before arm().
  void disarm();

 private:
  bool armed_ = false;
};

// While one lives, interrupts wait; when it ends, those that came take
// effect. For a last step that must not stop halfway (deleting the logs
// whose statistics are stored). Not nested.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

}  // namespace rendo
