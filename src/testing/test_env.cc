/*
 * Sets up the surroundings of a test, runs the programs inside the test process and builds or
 * reads back the text that a test compares. ScopedEnv and ScratchDir change state of the whole
 * process, the environment and the working directory, and restore it when destroyed, so
 * overlapping objects must end in the reverse order of their creation. Both run functions go
 * through run_in_process, which gives the program a Console and returns its status with the
 * captured messages. The text helpers take line ends, separators and letter case from the
 * platform, so that one expectation serves every system.
 */
#include "testing/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "chart/chart_program.h"
#include "driver/main_sequence.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/files.h"
#include "testing/system.h"

namespace rendo::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied before the change, because the pointer from getenv may not survive it. An unset
  // variable leaves old_ empty, which the destructor turns into a removal.
  if (const char* old = std::getenv(name)) old_ = old;
  set(value);
}

ScopedEnv::~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }

void ScopedEnv::set(const char* value) {
  set_environment(name_.c_str(), value);
  reread_time_zone();
}

ScratchDir::ScratchDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; path_.empty(); ++attempt) {
    // Gives up after 100 failed names, so that an unwritable temporary directory ends in an error
    // and not in an endless loop.
    if (attempt == 100) throw std::runtime_error("cannot make a scratch dir");
    const std::filesystem::path dir =
        base / ("rendo_test_" + std::to_string(random()));
    std::error_code ec;
    // create_directory returns false for a name that exists, so a directory left by another run is
    // never taken over; the loop tries a new number instead.
    if (std::filesystem::create_directory(dir, ec)) path_ = dir.string();
  }
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

// Leaves the directory first, since Windows will not remove a working directory. The owner's
// rights are added back in case a test took them away, as removal needs them. Errors go to ec,
// because a destructor must not throw.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, std::string_view content) {
  // Binary mode keeps Windows from writing LF as CR LF, so the file holds exactly the bytes of
  // `content`.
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

// With CR LF as the line end, "a\r\nb" comes back as "a\nb": a last line without an end is kept
// and gets none added. An LF inside a piece between two line ends is a bare one; it fails the
// test, but the reading goes on.
std::string read_text_output(const std::string& path) {
  const std::string bytes = read_file(path);
  if (kTextLineEnd == "\n") return bytes;
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find(kTextLineEnd, at);
    const size_t stop = end == std::string::npos ? bytes.size() : end;
    const std::string_view line(bytes.data() + at, stop - at);
    if (line.find('\n') != std::string_view::npos) {
      ADD_FAILURE() << path << " has a line not ended by the text line end";
    }
    text.append(line);
    if (end == std::string::npos) break;
    text += '\n';
    at = end + kTextLineEnd.size();
  }
  return text;
}

std::string native_line_ends(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out.append(kTextLineEnd);
    } else {
      out += c;
    }
  }
  return out;
}

std::string native_separators(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/') c = kPathSeparator;
  }
  return out;
}

std::string on_console(std::string_view name) {
  std::string shown(name);
  if (kOnWindows) {
    for (char& c : shown) c = ascii_lower(c);
  }
  return shown;
}

std::string as_kept(std::string_view given) {
  std::string kept(given);
  if (kOnWindows) {
    for (char& c : kept) c = ascii_upper(c);
  }
  return kept;
}

bool make_dir(const std::string& path) {
  std::error_code ec;
  return std::filesystem::create_directory(path, ec);
}

std::vector<std::string> directory_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order, so sorting is what makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string directory_snapshot(const std::string& dir) {
  std::string out;
  for (const std::string& name : directory_names(dir)) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    out += name + ":\n";
    // Symbolic links are not followed here but are in the next test: a link to a directory shows
    // as "(other)", a link to a file shows that file's bytes. Subdirectories are not entered.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
      out += "(directory)\n";
    } else if (std::filesystem::is_regular_file(path)) {
      out += read_file(path.string()) + "\n";
    } else {
      out += "(other)\n";
    }
  }
  return out;
}

// With 2 links and 8 areas, packets 00000000.PKT and 00000001.PKT come from 1:234/100 and
// 1:234/101, and each lists areas 0 to 7, of which 0 and 7 have the long tag: 16 duplicates in
// all.
std::string many_dupes_log(int links, int areas) {
  std::string log = "Begin 12-31-1993 10:00:00 Vorn/386 v2.10 TOSS\n";
  for (int link = 0; link < links; ++link) {
    log +=
        format("@ Processing %08X.PKT S=1000b D=1:234/5 O=1:234/%d (Type 2+)\n",
               link, 100 + link);
    for (int area = 0; area < areas; ++area) {
      log +=
          format(area % 7 == 0 ? "+ E LONG.AREA.TAG.%04d 2 (Sent=0) (Dupes=1)\n"
                               : "+ E AREA%04d 2 (Sent=0) (Dupes=1)\n",
                 area);
    }
  }
  return log + "End 12-31-1993 10:05:00 (300 sec elapsed)\n";
}

std::string message_file(std::string_view number) {
  return std::string(number) + std::string(kMessageFileExtension);
}

std::string message_path(std::string_view dir, std::string_view number) {
  return native_separators(std::string(dir) + "/") + message_file(number);
}

bool file_exists(const std::string& path) {
  // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

namespace {

// Puts `name` in front as the program's argument 0. The status is what `program` returns; an
// exception it throws passes through to the caller, and no result is made.
RunResult run_in_process(int (*program)(const std::vector<std::string>&,
                                        Console&),
                         const char* name, const std::vector<std::string>& args,
                         Console::Display display) {
  std::vector<std::string> argv = {name};
  argv.insert(argv.end(), args.begin(), args.end());
  Console console(display);
  RunResult result;
  result.status = program(argv, console);
  result.console = console.captured();
  return result;
}

}  // namespace

RunResult run_rendo(const std::vector<std::string>& args,
                    Console::Display display) {
  return run_in_process(run_program, "rendo", args, display);
}

RunResult run_rendo_chart(const std::vector<std::string>& args) {
  return run_in_process(run_chart_program, "rendo-chart", args, Console::kFile);
}

std::string banner() {
  return "Rendo v1.0 of Mar 18 1991 -- written by the Rendo authors\n"
         " [report design by the Rendo authors]\n\n";
}

// Returning normally is a failure, as is another status. Only ExitProgram is caught; any other
// exception goes on to the test.
void expect_exit(int status, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "the run did not end";
  } catch (const ExitProgram& e) {
    EXPECT_EQ(e.status, status);
  }
}

}  // namespace rendo::testing
