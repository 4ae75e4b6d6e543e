/*
 * Gives the tests their system services through POSIX calls and a few of Linux's own. Programs run
 * in forked children: standard output is flushed and redirected, the program is executed, and the
 * parent collects its end with waitpid. The classes change something in their constructor, such as
 * a limit, a lock, a file flag or the affinity, and undo it in their destructor, so their lifetime
 * bounds the effect. A setup that fails shows as a test failure, a status of -1, a false or empty
 * result, or a reason in words. Services that exist on Windows alone are stubs that report
 * failure.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "testing/system.h"

namespace rendo::testing {

// A const at namespace scope would be local to this file; the extern declarations in system.h are
// what make these visible to the tests.
const bool kOnWindows = false;
const char* const kNullDevice = "/dev/null";
const bool kHasFileSizeLimit = true;
const bool kHasOtherProcesses = true;
const bool kHasSignals = true;

void set_environment(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

void reread_time_zone() { tzset(); }

std::string full_device() {
  return access("/dev/full", W_OK) == 0 ? "/dev/full" : "";
}

namespace {

// Runs `program` (searched in PATH) with `args`, its standard output on
// `out`, which is closed here, and reads what arrives at `in` until the
// last writer has closed it (a pipe's end of file, a terminal's EIO).
RunResult run_with_output(const std::string& program,
                          const std::vector<std::string>& args, int out,
                          int in) {
  RunResult result;
  // execvp wants writable char pointers, so the arguments are copied. `copies` must not change
  // once `argv` points into its strings.
  std::vector<std::string> copies = {program};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);  // the child must not write the parent's output again
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    close(out);
    close(in);
    execvp(argv[0], argv.data());
    // Reached only when execvp failed; 127 is what a shell gives for a command not found. _exit
    // skips the exit handlers and stream buffers inherited from the test.
    _exit(127);
  }
  // While the parent still held this end, the read below would never see the end of the output.
  close(out);
  char chunk[4096];
  while (true) {
    // Everything is read before waitpid: a child that writes more than the pipe holds would block,
    // and waiting for it first would never end.
    const ssize_t n = read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.console.append(chunk, static_cast<size_t>(n));
  }
  close(in);
  int wstatus = 0;
  EXPECT_EQ(waitpid(pid, &wstatus, 0), pid) << program;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace

RunResult run_command(const std::string& program,
                      const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return RunResult{};
  }
  return run_with_output(program, args, out[1], out[0]);
}

// An empty entry in PATH means the current directory, so "/usr/bin::/bin" tries /usr/bin, "." and
// /bin in turn. An unset PATH counts as one empty entry. With no colon left, substr takes the
// whole rest, which is the last entry.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (true) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

std::function<bool(int)> ended_by_signal(int sig) {
  return ::testing::KilledBySignal(sig);
}

bool send_console_interrupt() { return false; }

std::function<bool(int)> ended_by_console_event() {
  return [](int) { return false; };
}

bool running_as_root() { return geteuid() == 0; }

RunResult run_binary(const std::vector<std::string>& args) {
  return run_command(RENDO_BINARY, args);
}

const bool kHasTerminals = true;

RunResult run_binary_on_terminal(const std::vector<std::string>& args) {
  // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "posix_openpt: " << std::strerror(errno);
    if (master >= 0) close(master);
    return RunResult{};
  }
  // Opened here, before the child exists: the master reads until the last
  // copy of it closes, which is the child's at its end.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    ADD_FAILURE() << "opening the terminal: " << std::strerror(errno);
    close(master);
    return RunResult{};
  }
  termios mode;
  if (tcgetattr(slave, &mode) == 0) {
    // Without OPOST the terminal passes LF on unchanged instead of turning it into CR LF.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &mode);
  }
  return run_with_output(RENDO_BINARY, args, slave, master);
}

// SIGXFSZ is ignored, so that a write that does not fit fails as on a full
// disk instead of ending the process.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  old_ = limit.rlim_cur;
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise the soft
  // one again without privileges.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  // The limit goes back before the signal's handler does, so that no write can meet the small
  // limit with SIGXFSZ active again.
  limit.rlim_cur = static_cast<rlim_t>(old_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

RunResult run_on_full_disk(const std::vector<std::string>& args,
                           uint64_t max_file_bytes) {
  std::fflush(nullptr);  // the child must not write the parent's output again
  pid_t pid = fork();
  if (pid == 0) {
    RunResult r;
    {
      FileSizeLimit limit(max_file_bytes);
      r = run_rendo(args);
    }
    // Written after `limit` has gone out of scope, or the captured output itself could be cut off
    // at the limit.
    write_file("console.out", r.console);
    _exit(r.status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.console = file_exists("console.out") ? read_file("console.out") : "";
  // Removed so that a later call whose child dies early does not read this run's output.
  unlink("console.out");
  return r;
}

OtherWriter::OtherWriter(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  handle_ = fd;
  // An flock belongs to the open file, not to the process, so this lock also conflicts with
  // another open of the same path within the test process. LOCK_NB makes a lock held elsewhere
  // show as held_ false instead of a wait.
  held_ = flock(fd, LOCK_EX | LOCK_NB) == 0;
}

OtherWriter::~OtherWriter() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

// Two pipes link parent and child: `locked` brings back one byte, 'y' or 'n', once the child has
// tried for the lock, and `release` carries no data, its closing being the sign to let go. The
// constructor returns only after that byte or the child's end, so holds() is settled by then.
OtherProcessWriter::OtherProcessWriter(const std::string& path) {
  int locked[2], release[2];
  if (pipe(locked) != 0) return;
  if (pipe(release) != 0) {
    close(locked[0]);
    close(locked[1]);
    return;
  }
  std::fflush(nullptr);
  pid_t holder = fork();
  if (holder == 0) {
    close(locked[0]);
    // The child must drop its own copy of the writing end, or its read of `release` would never
    // see the parent close it.
    close(release[1]);
    alarm(60);  // never outlives a broken test
    int fd = open(path.c_str(), O_RDWR);
    // This flock waits. If another holder keeps the lock, the alarm ends the child and the parent
    // reads end of file, so held_ stays false.
    char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!write(locked[1], &c, 1);
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  // With this copy closed, a child that dies before answering gives end of file rather than a read
  // that hangs.
  close(locked[1]);
  close(release[0]);
  pid_ = holder;
  release_ = release[1];
  char c = 0;
  held_ = read(locked[0], &c, 1) == 1 && c == 'y';
  close(locked[0]);
}

OtherProcessWriter::~OtherProcessWriter() {
  // The close wakes the child, which then exits and drops the lock. Waiting first would last until
  // the child's alarm.
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

HeldWithoutSharing::HeldWithoutSharing(const std::string&) {}
HeldWithoutSharing::~HeldWithoutSharing() {}

bool make_symlink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool make_hard_link(const std::string& target, const std::string& link) {
  return ::link(target.c_str(), link.c_str()) == 0;
}

bool make_fifo(const std::string& path) {
  return mkfifo(path.c_str(), 0644) == 0;
}

FifoReader::FifoReader(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#if defined(F_SETPIPE_SZ)
  // The kernel rounds the requested single byte up to its smallest pipe size.
  if (fd_ >= 0) (void)fcntl(fd_, F_SETPIPE_SZ, 1);
#endif
}

FifoReader::~FifoReader() {
  if (fd_ >= 0) close(fd_);
}

void FifoReader::read_available(std::string* text) {
  char block[4096];
  ssize_t n;
  // Ends both when the pipe is empty for now (EAGAIN) and when no writer has it open (0); the
  // caller cannot tell which.
  while (fd_ >= 0 && (n = read(fd_, block, sizeof block)) > 0) {
    text->append(block, static_cast<size_t>(n));
  }
}

UnshrinkableFile::UnshrinkableFile(const std::string&,
                                   std::string_view content) {
#if defined(__linux__)
  const int fd = memfd_create("history", MFD_ALLOW_SEALING);
  if (fd < 0) return;
  // Stored before the steps that can fail, so the destructor closes the descriptor even when path_
  // stays empty.
  file_ = fd;
  // The seal is added after the content is written. From then on ftruncate to a smaller size
  // fails, while the file can still grow.
  if (write(fd, content.data(), content.size()) !=
          static_cast<ssize_t>(content.size()) ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0) {
    return;
  }
  // The path names a descriptor of whichever process opens it. It also works in a program started
  // from here, since the descriptor is not close-on-exec.
  path_ = "/proc/self/fd/" + std::to_string(fd);
#else
  (void)content;
#endif
}

UnshrinkableFile::~UnshrinkableFile() {
  if (file_ >= 0) close(static_cast<int>(file_));
}

namespace {

int signal_number(Signal signal) {
  switch (signal) {
    case Signal::kInterrupt:
      return SIGINT;
    case Signal::kTerminate:
      return SIGTERM;
    case Signal::kHangUp:
      return SIGHUP;
    case Signal::kKill:
      return SIGKILL;
  }
  return SIGTERM;
}

// In a child process: becomes the built program `which` with `args`.
[[noreturn]] void exec_program(Program which,
                               const std::vector<std::string>& args) {
  std::string program =
      which == Program::kRendo ? RENDO_BINARY : RENDO_CHART_BINARY;
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // execv does no PATH search, so the path is used as it stands.
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Runs the program in a child whose standard output is `out`, its files
// limited to `max_file_bytes` (0: no limit); its end as run_binary_* give it.
int run_binary_into(const std::vector<std::string>& args, int out,
                    uint64_t max_file_bytes) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A pending alarm survives exec, so it bounds the program itself. One that hangs ends by
    // SIGALRM, 14 on Linux, and is reported as 142.
    alarm(120);
    dup2(out, STDOUT_FILENO);
    // Ignored signals stay ignored across exec, so a test that ignores SIGXFSZ, as FileSizeLimit
    // does, would otherwise change how the program ends.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (max_file_bytes > 0) {
      rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(max_file_bytes);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    exec_program(Program::kRendo, args);
  }
  close(out);
  int wstatus = 0;
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return -1;
  // A program ended by SIGPIPE, signal 13, gives 141, as in a shell.
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args,
                             const std::string& output, bool hangup_ignored,
                             Program which) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  // Only the parent, or a failed fork, returns here. The child goes on below and never leaves the
  // constructor, because exec_program does not return.
  if (pid != 0) {
    pid_ = pid;
    return;
  }
  // Never outlives a broken test: a test that dies first would leave it
  // holding the test's standard error, and CTest waiting for its end.
  alarm(120);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
  // Set after the loop has restored the defaults. An ignored signal stays ignored through exec,
  // which is how nohup works too.
  if (hangup_ignored) std::signal(SIGHUP, SIG_IGN);
  exec_program(which, args);
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0) {
    // A program not yet waited for is killed, so that the waitpid cannot hang. After wait() pid_
    // is -1 and nothing is done here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void BackgroundRun::send(Signal signal) {
  // The check matters: kill with a pid of -1 would signal every process this user may signal.
  if (pid_ > 0) kill(pid_, signal_number(signal));
}

std::optional<Signal> BackgroundRun::wait(int* status) {
  *status = -1;
  int wstatus = 0;
  const pid_t pid = pid_;
  // Cleared before the wait, because a collected pid may be given to another process, which send()
  // or the destructor must not hit.
  pid_ = -1;
  if (pid <= 0 || waitpid(pid, &wstatus, 0) != pid) return std::nullopt;
  if (WIFEXITED(wstatus)) *status = WEXITSTATUS(wstatus);
  if (!WIFSIGNALED(wstatus)) return std::nullopt;
  for (Signal s : {Signal::kInterrupt, Signal::kTerminate, Signal::kHangUp,
                   Signal::kKill}) {
    // Another signal, such as the SIGALRM of the time limit, matches none of these: the result is
    // then empty and *status stays -1.
    if (signal_number(s) == WTERMSIG(wstatus)) return s;
  }
  return std::nullopt;
}

int run_binary_into_closed_pipe(const std::vector<std::string>& args) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  // Closed before the fork, so the child inherits no reading end and its first write to the pipe
  // raises SIGPIPE.
  close(ends[0]);
  return run_binary_into(args, ends[1], 0);
}

int run_binary_with_file_size_limit(const std::vector<std::string>& args,
                                    const std::string& output,
                                    uint64_t max_file_bytes) {
  const int out =
      open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  return run_binary_into(args, out, max_file_bytes);
}

UndeletableLog::UndeletableLog(const std::string& path, Kind kind) {
  const size_t slash = path.rfind('/');
  const bool root = running_as_root();
  if (kind == Kind::kForeseen && !root) {
    // "logs/a.log" gives "logs". A path without a slash gives an empty target and is refused, as
    // that would mean the working directory.
    target_ = path.substr(0, slash == std::string::npos ? 0 : slash);
    struct stat st;
    if (target_.empty() || stat(target_.c_str(), &st) != 0 ||
        chmod(target_.c_str(), 0555) != 0) {
      why_not_ = "cannot make the log's directory read-only";
      return;
    }
    // The mask keeps the set-ID and sticky bits along with the permissions, so the destructor
    // restores the full mode.
    saved_ = st.st_mode & 07777;
    return;
  }
  if (kind == Kind::kUnforeseen && !root) {
    why_not_ = "only the superuser can make a file immutable";
    return;
  }
  // The superuser deletes from any directory; an immutable one, or an
  // immutable file, stops even it.
  target_ = kind == Kind::kUnforeseen
                ? path
                : path.substr(0, slash == std::string::npos ? 0 : slash);
  const int fd = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int flags = 0;
  if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    if (fd >= 0) close(fd);
    why_not_ = "the file system has no immutable files";
    return;
  }
  // The flags already set are kept, and the destructor writes back the old value as a whole.
  const int immutable = flags | FS_IMMUTABLE_FL;
  if (ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
    close(fd);
    why_not_ = "the file system will not make a file immutable";
    return;
  }
  handle_ = fd;
  saved_ = static_cast<unsigned long>(flags);
  by_flags_ = true;
}

UndeletableLog::~UndeletableLog() {
  // A reason is set only on paths that changed nothing, so there is nothing to undo.
  if (!why_not_.empty()) return;
  if (by_flags_) {
    const int flags = static_cast<int>(saved_);
    ioctl(static_cast<int>(handle_), FS_IOC_SETFLAGS, &flags);
    close(static_cast<int>(handle_));
  } else {
    chmod(target_.c_str(), static_cast<mode_t>(saved_));
  }
}

bool set_hidden(const std::string&) { return false; }
bool set_system(const std::string&) { return false; }

OneProcessor::OneProcessor() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  // Kept as plain bytes, since the class declaration in system.h does not use the system's
  // cpu_set_t.
  before_.resize(sizeof set);
  std::memcpy(before_.data(), &set, sizeof set);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the lowest processor allowed, not simply number 0: with 2 and 3 allowed it is 2.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  // Pid 0 means the calling thread. Threads and children it creates afterwards inherit the
  // narrowed set, but threads already running keep theirs.
  narrowed_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

OneProcessor::~OneProcessor() {
  if (!narrowed_) return;
  cpu_set_t set;
  std::memcpy(&set, before_.data(), sizeof set);
  sched_setaffinity(0, sizeof set, &set);
}

unsigned affinity_count() {
  cpu_set_t set;
  // 0 means that the set could not be read; on a thread narrowed by OneProcessor the count is 1.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace rendo::testing
