// Helpers for tests that run the program in a scratch directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::testing {

// An environment variable set (or, given nullptr, removed) for the object's
// lifetime and put back as it was afterwards. Every change is followed by
// tzset(), so that a changed TZ counts for the C library at once.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Sets the variable again (nullptr removes it); the old value stays the
  // one put back.
  void set(const char* value);

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh directory that is the working directory for the object's lifetime;
// removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

void write_file(const std::string& path, std::string_view content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct RunResult {
  int status = -1;
  std::string console;
};

// Runs the program in-process with these arguments after the program name.
RunResult run_rendo(const std::vector<std::string>& args);
// The same for rendo-chart.
RunResult run_rendo_chart(const std::vector<std::string>& args);

// Runs `program` (a path, or a name searched in PATH) with `args` in the
// current directory: its exit status (-1 unless it exited) and what it wrote
// to standard output.
RunResult run_command(const std::string& program,
                      const std::vector<std::string>& args);

// The path of `name` in PATH, or "" when it is not installed.
std::string find_program(const std::string& name);

// The banner every run prints first.
std::string banner();

// Runs `action`, which must end the run with ExitProgram{status}.
void expect_exit(int status, const std::function<void()>& action);

}  // namespace rendo::testing
