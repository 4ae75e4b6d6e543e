// Helpers for tests that run the program in a scratch directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace rendo::testing {

// An environment variable set (or, given nullptr, removed) for the object's
// lifetime and put back as it was afterwards. Every change makes the C
// library see a changed TZ at once.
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

// A text file the program wrote (report, history), its line ends read back
// as LF. On Windows every line must end in CR LF: a bare LF fails the test.
std::string read_text_output(const std::string& path);

// `text` with each LF turned into the line end the system writes: LF on
// POSIX, CR LF on Windows, where the report and history files end their
// lines so and standard output is a text-mode stream.
std::string native_line_ends(std::string_view text);

// `text` with every '/' turned into the separator the program appends to
// a directory name ('\\' on Windows): for the expected console lines that
// name message parts.
std::string native_separators(std::string_view text);
// An input file's name or pattern as console messages show it: as it is on
// POSIX, in lower case on Windows.
std::string on_console(std::string_view name);
// A name given with -m or -o as the program keeps it, and so creates and
// shows it: as given on POSIX, upper-cased on Windows.
std::string as_kept(std::string_view given);

// A new directory; false when it cannot be made or exists already.
bool make_dir(const std::string& path);
// The names in `dir` as stored, in ascending byte order.
std::vector<std::string> directory_names(const std::string& dir);
// What `dir` holds, one line per entry in the order of directory_names,
// and below it each entry's bytes ("(directory)" for a directory,
// "(other)" for what is neither): compares two states of a directory
// entry by entry.
std::string directory_snapshot(const std::string& dir);
// The name on disk of a new message part numbered `number` (as the
// program's own name has it, e.g. "2" or "-2"): "2.msg" on POSIX, "2.MSG"
// on Windows.
std::string message_file(std::string_view number);
// The path a message part numbered `number` is created and announced with
// in the directory `dir` (as the program keeps it): `dir`, the system's
// separator and message_file(number).
std::string message_path(std::string_view dir, std::string_view number);

// A log of one day, 31 December 1993, whose Duplicate Statistics run to
// many message parts: `links` links send packets in turn, each with one
// duplicate in each of `areas` areas (every seventh tag longer than a
// column, so that it stands on a line of its own).
std::string many_dupes_log(int links, int areas);

struct RunResult {
  int status = -1;
  std::string console;
};

// Runs the program in-process with these arguments after the program name,
// its messages read as `display` would (a file, unless told).
RunResult run_rendo(const std::vector<std::string>& args,
                    Console::Display display = Console::kFile);
// The same for rendo-chart.
RunResult run_rendo_chart(const std::vector<std::string>& args);

// The banner every run prints first.
std::string banner();

// Runs `action`, which must end the run with ExitProgram{status}.
void expect_exit(int status, const std::function<void()>& action);

}  // namespace rendo::testing
