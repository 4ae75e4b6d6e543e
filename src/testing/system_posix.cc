#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

RunResult run_command(const std::string& program,
                      const std::vector<std::string>& args) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  std::vector<std::string> copies = {program};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);  // the child must not write the parent's output again
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char chunk[4096];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
    result.console.append(chunk, static_cast<size_t>(n));
  }
  close(out[0]);
  int wstatus = 0;
  EXPECT_EQ(waitpid(pid, &wstatus, 0), pid) << program;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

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

// SIGXFSZ is ignored, so that a write that does not fit fails as on a full
// disk instead of ending the process.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  old_ = limit.rlim_cur;
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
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
    write_file("console.out", r.console);
    _exit(r.status);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.console = file_exists("console.out") ? read_file("console.out") : "";
  unlink("console.out");
  return r;
}

OtherWriter::OtherWriter(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  handle_ = fd;
  held_ = flock(fd, LOCK_EX | LOCK_NB) == 0;
}

OtherWriter::~OtherWriter() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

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
    close(release[1]);
    alarm(60);  // never outlives a broken test
    int fd = open(path.c_str(), O_RDWR);
    char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!write(locked[1], &c, 1);
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    _exit(0);
  }
  close(locked[1]);
  close(release[0]);
  pid_ = holder;
  release_ = release[1];
  char c = 0;
  held_ = read(locked[0], &c, 1) == 1 && c == 'y';
  close(locked[0]);
}

OtherProcessWriter::~OtherProcessWriter() {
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
  if (fd_ >= 0) (void)fcntl(fd_, F_SETPIPE_SZ, 1);
#endif
}

FifoReader::~FifoReader() {
  if (fd_ >= 0) close(fd_);
}

void FifoReader::read_available(std::string* text) {
  char block[4096];
  ssize_t n;
  while (fd_ >= 0 && (n = read(fd_, block, sizeof block)) > 0) {
    text->append(block, static_cast<size_t>(n));
  }
}

UnshrinkableFile::UnshrinkableFile(const std::string&,
                                   std::string_view content) {
#if defined(__linux__)
  const int fd = memfd_create("history", MFD_ALLOW_SEALING);
  if (fd < 0) return;
  file_ = fd;
  if (write(fd, content.data(), content.size()) !=
          static_cast<ssize_t>(content.size()) ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0) {
    return;
  }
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
  }
  return SIGTERM;
}

}  // namespace

BackgroundRun::BackgroundRun(const std::vector<std::string>& args,
                             const std::string& output, bool hangup_ignored,
                             Program which) {
  std::fflush(nullptr);
  const pid_t pid = fork();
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
  if (hangup_ignored) std::signal(SIGHUP, SIG_IGN);
  std::string program =
      which == Program::kRendo ? RENDO_BINARY : RENDO_CHART_BINARY;
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void BackgroundRun::send(Signal signal) {
  if (pid_ > 0) kill(pid_, signal_number(signal));
}

std::optional<Signal> BackgroundRun::wait(int* status) {
  *status = -1;
  int wstatus = 0;
  const pid_t pid = pid_;
  pid_ = -1;
  if (pid <= 0 || waitpid(pid, &wstatus, 0) != pid) return std::nullopt;
  if (WIFEXITED(wstatus)) *status = WEXITSTATUS(wstatus);
  if (!WIFSIGNALED(wstatus)) return std::nullopt;
  for (Signal s : {Signal::kInterrupt, Signal::kTerminate, Signal::kHangUp}) {
    if (signal_number(s) == WTERMSIG(wstatus)) return s;
  }
  return std::nullopt;
}

bool set_hidden(const std::string&) { return false; }
bool set_system(const std::string&) { return false; }

OneProcessor::OneProcessor() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  before_.resize(sizeof set);
  std::memcpy(before_.data(), &set, sizeof set);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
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
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace rendo::testing
