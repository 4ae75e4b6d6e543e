// Interrupts of the process while a run has made what must not outlive it
// when it is stopped halfway: a history block waiting for the run's
// outcome, message parts, a report file not yet in place. On POSIX they
// are SIGINT, SIGTERM and SIGHUP; on Windows the console's control events
// (Ctrl-C, Ctrl-Break, closing the console, logoff and shutdown) and the C
// library's SIGINT and SIGTERM.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Files that an interrupt removes before it ends the process, after an
// armed InterruptCut has cut its file and in the same way. Several may
// live at once; each leaves its files where they are when it ends.
class InterruptRemoval {
 public:
  InterruptRemoval() = default;
  ~InterruptRemoval() { forget_all(); }
  InterruptRemoval(const InterruptRemoval&) = delete;
  InterruptRemoval& operator=(const InterruptRemoval&) = delete;

  // Makes the new file `path` with make(resolved path), which returns it
  // open or nullptr, with interrupts kept out: from the moment it exists an
  // interrupt removes it, and a file that was there before is never taken.
  std::FILE* create(std::string_view path,
                    const std::function<std::FILE*(const std::string&)>& make);
  // create with create_new_file.
  std::FILE* create(std::string_view path);
  // What create made and an interrupt would remove, as resolved, in the
  // order made.
  const std::vector<std::string>& paths() const { return mine_; }

  // Renames one of paths() over `target` (replace_file); an interrupt
  // removes it before and leaves the target after. False when the rename
  // fails: the file stays one to remove.
  bool rename_over(const std::string& path, const std::string& target);
  // Removes one of paths() now (it must be closed); false when that fails.
  // Either way an interrupt leaves it alone from then on.
  bool remove(const std::string& path);
  // An interrupt leaves every file of this one alone from now on.
  void forget_all();

 private:
  // The platform's side: runs `change` on the list of every object's files,
  // which the interrupt handlers read, with them kept out; they are in place
  // while the list holds a file.
  static void change_listed(
      const std::function<void(std::vector<std::string>& listed)>& change);

  std::vector<std::string> mine_;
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
