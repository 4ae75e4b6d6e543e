// What the tests ask of the operating system beyond the program's own
// platform services. Where a system lacks a service, the tests that need
// it are skipped there, with the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_env.h"

namespace rendo::testing {

// True when the tests run on Windows, false on POSIX.
extern const bool kOnWindows;

// Sets an environment variable (nullptr removes it; on Windows an empty
// value removes it too).
void set_environment(const char* name, const char* value);
// Makes the C library see a changed TZ (tzset).
void reread_time_zone();

// A device that takes every write: "/dev/null" on POSIX, "NUL" on Windows.
extern const char* const kNullDevice;
// A device on which every write fails as on a full disk: "/dev/full", or
// empty when the system has none (Windows).
std::string full_device();

// Runs `program` (a path, or a name searched in PATH) with `args` in the
// current directory: its exit status (-1 unless it exited) and what it wrote
// to standard output, unchanged. fork and exec on POSIX, CreateProcess on
// Windows, where each argument is quoted as the C library reads it back.
RunResult run_command(const std::string& program,
                      const std::vector<std::string>& args);

// The path of `name` in PATH, or "" when it is not installed. On Windows
// PATH is split at ';' and a name without an extension is also tried with
// ".exe".
std::string find_program(const std::string& name);

// Whether the tests run as the superuser (root on POSIX; never on Windows,
// where the question does not arise the same way).
bool running_as_root();

// Runs the built program with `args` in the working directory; its exit
// status and what it wrote to standard output, unchanged.
RunResult run_binary(const std::vector<std::string>& args);
// The same with standard output on a pseudo-terminal that passes every
// byte as written (no LF to CR LF). POSIX only (posix_openpt); check
// kHasTerminals first.
RunResult run_binary_on_terminal(const std::vector<std::string>& args);
extern const bool kHasTerminals;

// Files this process writes cannot grow past `bytes` while the object
// lives: a write past that fails as on a full disk. POSIX only
// (RLIMIT_FSIZE); check kHasFileSizeLimit first.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t old_ = 0;
  void (*old_handler_)(int) = nullptr;
};
extern const bool kHasFileSizeLimit;

// Runs run_rendo(args) in a child process whose files cannot grow past
// `max_file_bytes`. POSIX only (fork); check kHasFileSizeLimit first.
RunResult run_on_full_disk(const std::vector<std::string>& args,
                           uint64_t max_file_bytes);

// Another writer that has `path` open and holds it the way a second run
// of the program would: an exclusive flock on POSIX, a handle with write
// access that shares only reading on Windows.
class OtherWriter {
 public:
  explicit OtherWriter(const std::string& path);
  ~OtherWriter();
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;
  bool holds() const { return held_; }

 private:
  intptr_t handle_ = -1;
  bool held_ = false;
};

// The same, from a process of its own, until the object is destroyed.
// POSIX only (fork); check kHasOtherProcesses first.
class OtherProcessWriter {
 public:
  explicit OtherProcessWriter(const std::string& path);
  ~OtherProcessWriter();
  OtherProcessWriter(const OtherProcessWriter&) = delete;
  OtherProcessWriter& operator=(const OtherProcessWriter&) = delete;
  bool holds() const { return held_; }

 private:
  int pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};
extern const bool kHasOtherProcesses;

// `path` held open by another program that lets nobody else open it (a
// Windows share mode of none), so that the search finds it but it cannot be
// opened. Windows only: check holds().
class HeldWithoutSharing {
 public:
  explicit HeldWithoutSharing(const std::string& path);
  ~HeldWithoutSharing();
  HeldWithoutSharing(const HeldWithoutSharing&) = delete;
  HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;
  bool holds() const { return handle_ != -1; }

 private:
  intptr_t handle_ = -1;
};

// A symbolic link `link` to `target`; false where the system will not make
// one (Windows gives it only to administrators).
bool make_symlink(const std::string& target, const std::string& link);

// A second name `link` for the file `target` (a hard link); false where
// the file system will not make one.
bool make_hard_link(const std::string& target, const std::string& link);

// A FIFO at `path`, whose opener waits for a reader that never comes;
// false where the system has none (Windows).
bool make_fifo(const std::string& path);

// The reading end of a FIFO made by make_fifo, opened without waiting for
// a writer and made to hold as little as the system allows (one page on
// Linux), so that a program writing into it soon waits until it is read.
// POSIX only: check opened().
class FifoReader {
 public:
  explicit FifoReader(const std::string& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool opened() const { return fd_ >= 0; }
  // Appends what has arrived to *text, without waiting for more.
  void read_available(std::string* text);

 private:
  int fd_ = -1;
};

// `content` in a file on which cutting back fails, named by path(): on
// Linux a memory file sealed against shrinking, reached through its
// descriptor's path; on Windows the file `name` with a view of it mapped,
// which keeps its end from being set below the view. path() is empty
// where the system gives no such file.
class UnshrinkableFile {
 public:
  UnshrinkableFile(const std::string& name, std::string_view content);
  ~UnshrinkableFile();
  UnshrinkableFile(const UnshrinkableFile&) = delete;
  UnshrinkableFile& operator=(const UnshrinkableFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  intptr_t file_ = -1;  // the descriptor, or the file's HANDLE
  // Windows only.
  [[maybe_unused]] intptr_t mapping_ = -1;  // the mapping's HANDLE
  [[maybe_unused]] void* view_ = nullptr;
};

// Whether a death test's child was ended by the C library's signal `sig`
// (SIGINT, SIGTERM): killed by it on POSIX, exited with status 3, the C
// library's default action, on Windows.
std::function<bool(int)> ended_by_signal(int sig);

// Gives this process a console of its own and sends Ctrl-C to it, which a
// thread of the system delivers to the console handlers while the caller
// goes on. Windows only: false on POSIX, which has no console events. For
// a death test's child, since the process ends by it; ended_by_console_event
// tells how it ended (status 0xC000013A, STATUS_CONTROL_C_EXIT).
bool send_console_interrupt();
std::function<bool(int)> ended_by_console_event();

// The signals a test sends to a program it started in the background.
// kKill is SIGKILL, which no program can catch: the end of a run that a
// power failure would give, but for what the kernel had written already.
enum class Signal { kInterrupt, kTerminate, kHangUp, kKill };

// The built programs a test may start.
enum class Program { kRendo, kRendoChart };

// The built program with `args`, started in the background in the working
// directory, its standard output into the file `output`; under nohup when
// `hangup_ignored`. POSIX only (fork and kill): check kHasSignals first.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& args, const std::string& output,
                bool hangup_ignored, Program program = Program::kRendo);
  ~BackgroundRun();  // waits for the end
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  bool started() const { return pid_ > 0; }
  void send(Signal signal);
  // Waits for the end: the signal that ended the program, or nothing when
  // it exited (its status then in *status).
  std::optional<Signal> wait(int* status);

 private:
  int pid_ = -1;
};
extern const bool kHasSignals;

// The built program with `args` in the working directory, in a child that
// starts with the default actions of SIGPIPE and SIGXFSZ, as a shell starts
// it: its standard output a pipe whose reading end is closed already, or
// appended to the file `output` while no file it writes can grow past
// `max_file_bytes`. Returns its exit status, or 128 plus the number of the
// signal that ended it. POSIX only: check kHasSignals first.
int run_binary_into_closed_pipe(const std::vector<std::string>& args);
int run_binary_with_file_size_limit(const std::vector<std::string>& args,
                                    const std::string& output,
                                    uint64_t max_file_bytes);

// The log `path` made undeletable while the object lives, as far as the
// system and the user the tests run as allow:
//   kForeseen    so that the program can tell before it tries: on POSIX its
//                directory (which must not be the working directory) not
//                writable, or for the superuser immutable; on Windows the
//                file read-only;
//   kUnforeseen  so that only the deletion fails: on POSIX the file
//                immutable (the superuser only); on Windows the file held
//                open by another program that shares reading and writing
//                but not deleting.
class UndeletableLog {
 public:
  enum class Kind { kForeseen, kUnforeseen };
  UndeletableLog(const std::string& path, Kind kind);
  ~UndeletableLog();
  UndeletableLog(const UndeletableLog&) = delete;
  UndeletableLog& operator=(const UndeletableLog&) = delete;
  // Empty when it was made so, else why not.
  const std::string& why_not() const { return why_not_; }

 private:
  std::string target_;  // what was changed
  std::string why_not_;
  intptr_t handle_ = -1;
  unsigned long saved_ = 0;  // the flags or the mode it had
  bool by_flags_ = false;
};

// Windows' hidden and system attributes; false on POSIX, which has none.
bool set_hidden(const std::string& path);
bool set_system(const std::string& path);

// The processors this process may run on, and narrowing them to the first
// of them (sched_setaffinity, SetProcessAffinityMask) until destroyed.
class OneProcessor {
 public:
  OneProcessor();
  ~OneProcessor();
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;
  bool narrowed() const { return narrowed_; }

 private:
  bool narrowed_ = false;
  std::vector<unsigned char> before_;  // the affinity as the system keeps it
};
unsigned affinity_count();

}  // namespace rendo::testing
