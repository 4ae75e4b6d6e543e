// Console output and the way the program ends.
//
// Every message of the program goes to standard output through a Console, so
// that tests can capture it. A unit that must end the program prints its
// message and throws ExitProgram; run_program catches it, closes the outputs
// and returns the status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace rendo {

// Thrown to end the run with `status`; the message has been printed already.
struct ExitProgram {
  int status;
};

// printf into a std::string of whatever length the result needs.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The program's 32-bit counters print with "%lu".
inline unsigned long lu(uint32_t value) { return value; }

class Console {
 public:
  // Where the messages are read: a terminal shows progress lines, which
  // overwrite each other in place; a file or a pipe gets lines only.
  enum Display { kFile, kTerminal };

  // Writes to `out` (standard output in the program); a terminal when
  // `out` is one.
  explicit Console(std::FILE* out);
  // Keeps everything written, for tests, as `display` would see it; see
  // captured().
  explicit Console(Display display = kFile) : terminal_(display == kTerminal) {}

  // Whether the messages go to a terminal: only there are progress lines
  // written, and a line begins with the CR that returns over one.
  bool terminal() const { return terminal_; }

  void write(std::string_view text);
  void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Prints the message and ends the program with status 1.
  [[noreturn]] void fail(const char* fmt, ...)
      __attribute__((format(printf, 2, 3)));

  // Nothing written yet, or a line end last: a message that must stand on
  // a line of its own can tell whether it has to end the line first.
  bool at_line_start() const { return at_line_start_; }

  const std::string& captured() const { return captured_; }
  void flush();

 private:
  std::FILE* out_ = nullptr;
  bool terminal_ = false;
  std::string captured_;
  bool at_line_start_ = true;
};

}  // namespace rendo
