// Runs a command once and prints what it cost, from the kernel's own
// accounting of the finished process: wall seconds, CPU seconds (user and
// system) and peak resident memory in KiB, on one line:
//
//   rendo_timeit COMMAND [ARG ...]     ->  "0.0912 0.7412 25632"
//
// The command's standard output and error go to /dev/null, so that only
// its work is timed. Microsecond figures, where /usr/bin/time gives
// hundredths, as a log is read in a tenth of a second.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARG ...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 1;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::printf("%.4f %.4f %ld\n", wall,
              seconds(usage.ru_utime) + seconds(usage.ru_stime),
              usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: the command failed\n", argv[1]);
    return 1;
  }
  return 0;
}
