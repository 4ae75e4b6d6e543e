// The processes of the FidoNet lab: programs run on a fake clock that the
// lab sets by writing a file, a daemon in the background, a free port.
// POSIX only (posix_spawn, libfaketime); on Windows find_lab_programs()
// finds nothing and the rest throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rendo::testing {

// The programs the lab runs; empty where this machine lacks one.
struct LabPrograms {
  std::string crashmail, crashexport, zip, unzip, binkd;
  std::string faketime_library;  // libfaketime.so.1, preloaded
};
LabPrograms find_lab_programs();

// The fake clock: libfaketime reads the time from `file` at every call, so
// the time stands still until the lab writes another, also inside a
// daemon that runs across several times.
struct LabClock {
  std::string file;
  std::string library;
};

// Runs `program` with `args` on the clock, TZ=UTC, its standard output and
// error appended to `output`, standard input empty; its exit status. Throws
// when it cannot start or runs longer than `timeout_seconds` (then killed).
int run_on_clock(const LabClock& clock, const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& output, int timeout_seconds);

// The same in the background, until stop() or the destructor kills it
// (SIGKILL: a daemon's own shutdown lines would carry the real time,
// since libfaketime passes signal handlers the system's clock).
class ClockedDaemon {
 public:
  ClockedDaemon(const LabClock& clock, const std::string& program,
                const std::vector<std::string>& args,
                const std::string& output);
  ~ClockedDaemon();
  ClockedDaemon(const ClockedDaemon&) = delete;
  ClockedDaemon& operator=(const ClockedDaemon&) = delete;
  bool running();
  void stop();

 private:
  int pid_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

// Sets a file's modification time (seconds since 1970, UTC).
void set_modification_time(const std::string& path, int64_t seconds);

// Waits about `milliseconds` (a poll's pause).
void pause_briefly(int milliseconds);

}  // namespace rendo::testing
