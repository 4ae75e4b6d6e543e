#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

RunResult run_binary(const std::vector<std::string>& args) {
  int out[2];
  RunResult result;
  if (pipe(out) != 0) return result;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    std::string program = RENDO_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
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
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  return result;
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
