#include "testing/test_env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "chart/chart_program.h"
#include "driver/main_sequence.h"
#include "platform/console.h"

namespace rendo::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  set(value);
}

ScopedEnv::~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }

void ScopedEnv::set(const char* value) {
  if (value != nullptr) {
    setenv(name_.c_str(), value, 1);
  } else {
    unsetenv(name_.c_str());
  }
  tzset();
}

ScratchDir::ScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string templ = base + "/rendo_test_XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = templ;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool file_exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

namespace {

RunResult run_in_process(int (*program)(const std::vector<std::string>&,
                                        Console&),
                         const char* name,
                         const std::vector<std::string>& args) {
  std::vector<std::string> argv = {name};
  argv.insert(argv.end(), args.begin(), args.end());
  Console console;
  RunResult result;
  result.status = program(argv, console);
  result.console = console.captured();
  return result;
}

}  // namespace

RunResult run_rendo(const std::vector<std::string>& args) {
  return run_in_process(run_program, "rendo", args);
}

RunResult run_rendo_chart(const std::vector<std::string>& args) {
  return run_in_process(run_chart_program, "rendo-chart", args);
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

std::string banner() {
  return "Rendo v1.0 of Mar 18 1991 -- written by the Rendo authors\n"
         " [report design by the Rendo authors]\n\n";
}

void expect_exit(int status, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "the run did not end";
  } catch (const ExitProgram& e) {
    EXPECT_EQ(e.status, status);
  }
}

}  // namespace rendo::testing
