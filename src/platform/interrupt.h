// Interrupts of the process while a history block waits for the run's
// outcome: the block must not outlive a run that is stopped halfway. On
// POSIX they are SIGINT, SIGTERM and SIGHUP; on Windows the console's
// control events (Ctrl-C, Ctrl-Break, closing the console, logoff and
// shutdown) and the C library's SIGINT and SIGTERM.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace rendo {

// While armed, an interrupt cuts the file back to the given length, has
// that on disk and then ends the process at once, without a message, as
// the interrupt would have: killed by the signal on POSIX; on Windows with
// status 0xC000013A (STATUS_CONTROL_C_EXIT) after a console event, 3 (the C
// library's default) after a signal. A signal the process ignored before
// arm() (nohup) stays ignored. At most one is armed at a time; it must be
// disarmed before its file is closed.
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

// A write to a closed pipe, or beyond the file-size limit (ulimit -f,
// systemd's LimitFSIZE=), fails as a write error from here on instead of
// ending the process: on POSIX SIGPIPE and SIGXFSZ are ignored; Windows has
// neither signal.
void ignore_write_signals();

}  // namespace rendo
