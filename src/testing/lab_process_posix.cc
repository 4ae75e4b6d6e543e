/*
 * Starts programs under libfaketime, waits for them or kills them, and wraps a few system calls
 * the lab needs around them. Foreground runs and the daemon class share one spawn routine, which
 * builds the argument and environment lists and redirects the standard streams. A foreground run
 * then polls until exit or deadline, while the daemon object keeps the pid until the child is
 * reaped. After reaping, a pid must not be signalled again, because the system may give the number
 * to another process.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "testing/lab_process.h"
#include "testing/system.h"

extern char** environ;

namespace rendo::testing {

namespace {

// A program in PATH, else in the system directories a user's PATH may
// lack (Debian puts binkd in /usr/sbin).
std::string find_anywhere(const std::string& name) {
  // A hit from find_program wins, otherwise the first listed directory with an executable of that
  // name; an empty result means none was found.
  std::string found = find_program(name);
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
    if (!found.empty()) break;
    const std::string candidate = dir + name;
    if (access(candidate.c_str(), X_OK) == 0) found = candidate;
  }
  return found;
}

std::string find_faketime_library() {
  std::vector<std::filesystem::path> dirs = {"/usr/lib/faketime",
                                             "/usr/local/lib/faketime"};
  // With an error code, a /usr/lib that cannot be opened gives an empty range instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator("/usr/lib", ec)) {
    // Covers per-architecture directories, such as /usr/lib/x86_64-linux-gnu/faketime.
    dirs.push_back(entry.path() / "faketime");
  }
  for (const auto& dir : dirs) {
    const std::filesystem::path library = dir / "libfaketime.so.1";
    if (std::filesystem::exists(library, ec)) return library.string();
  }
  return "";
}

// The environment of a program on the clock: this process's, with the
// clock's variables set and any earlier ones of theirs dropped.
std::vector<std::string> clocked_environment(const LabClock& clock) {
  const std::vector<std::string> set = {
      "LD_PRELOAD=" + clock.library,
      "FAKETIME_TIMESTAMP_FILE=" + clock.file,
      // Read the file at every call, so that a change is seen at once.
      "FAKETIME_NO_CACHE=1",
      // Timeouts and waits keep the real monotonic clock.
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
      "TZ=UTC",
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& s : set) {
      // The equals sign is part of the comparison, so TZ=UTC displaces an inherited TZ=CET but
      // leaves TZDIR=/x alone.
      if (entry.substr(0, s.find('=') + 1) == s.substr(0, s.find('=') + 1)) {
        replaced = true;
      }
    }
    // An inherited FAKETIME would set a time of its own beside the file's. It has no replacement
    // in the list, so it is dropped by name here.
    if (!replaced && entry.substr(0, 9) != "FAKETIME=") env.emplace_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

int spawn(const LabClock& clock, const std::string& program,
          const std::vector<std::string>& args, const std::string& output) {
  // argv and envp only point into these strings, so each store is filled before pointers are taken
  // and must outlive the posix_spawn call.
  std::vector<std::string> argv_store = {program};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store = clocked_environment(clock);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the opening of standard output: it copies that descriptor, so both streams append
  // to the same open file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, and it takes a path without searching PATH.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + program + ": " +
                             std::strerror(error));
  }
  return pid;
}

}  // namespace

LabPrograms find_lab_programs() {
  LabPrograms p;
  p.crashmail = find_anywhere("crashmail");
  p.crashexport = find_anywhere("crashexport");
  p.zip = find_anywhere("zip");
  p.unzip = find_anywhere("unzip");
  p.binkd = find_anywhere("binkd");
  p.faketime_library = find_faketime_library();
  return p;
}

int run_on_clock(const LabClock& clock, const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& output, int timeout_seconds) {
  const pid_t pid = spawn(clock, program, args, output);
  // The steady clock keeps the limit independent of changes to the system time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (true) {
    // Returns 0 while the child still runs. Asking before the deadline check lets a program that
    // has just finished count as finished, even if time is up.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
      throw std::runtime_error(program + " ran longer than " +
                               std::to_string(timeout_seconds) + " seconds");
    }
    pause_briefly(5);
  }
  // A program ended by a signal gives -1, which cannot be mistaken for an exit status, as those
  // run from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ClockedDaemon::ClockedDaemon(const LabClock& clock, const std::string& program,
                             const std::vector<std::string>& args,
                             const std::string& output)
    : pid_(spawn(clock, program, args, output)) {}

ClockedDaemon::~ClockedDaemon() { stop(); }

bool ClockedDaemon::running() {
  if (pid_ < 0) return false;
  int status = 0;
  // This call also reaps a daemon that has ended, so the pid is forgotten at once and a later
  // stop() sends no signal.
  if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  return pid_ >= 0;
}

void ClockedDaemon::stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Makes a second call do nothing, such as the destructor's after an explicit stop().
  pid_ = -1;
}

int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    throw std::runtime_error("socket: " + std::string(strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads the chosen number back into the same
  // address.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  const bool ok =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  // Closed before the result is checked, so the descriptor is released on failure too.
  close(fd);
  if (!ok) throw std::runtime_error("no free port on 127.0.0.1");
  return ntohs(address.sin_port);
}

void set_modification_time(const std::string& path, int64_t seconds) {
  timespec times[2];
  // Entry 0 is the access time and entry 1 the modification time; both get the same second.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

void pause_briefly(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace rendo::testing
