/*
 * Formats messages printf-style and sends them to a stream or, without one, to a string in memory.
 * print and fail both format through vformat and hand the finished text to write, the one place
 * that outputs it and tracks whether a line is open.
 */
#include "platform/console.h"

#include <cstdarg>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rendo {

namespace {

std::string vformat(const char* fmt, va_list args) {
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  std::string result;
  if (n < 0) {
    va_end(again);
    return result;
  }
  // n excludes the terminating NUL: 255 characters still fit, 256 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    result.assign(small, n);
  } else {
    result.resize(n);
    // The size n + 1 lets the NUL land on the string's own terminator.
    std::vsnprintf(result.data(), n + 1, fmt, again);
  }
  va_end(again);
  return result;
}

bool is_terminal(std::FILE* out) {
#ifdef _WIN32
  // A console, not merely a character device: NUL is one too.
  const intptr_t handle = _get_osfhandle(_fileno(out));
  DWORD mode = 0;
  return handle != -1 &&
         GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
#else
  return isatty(fileno(out)) != 0;
#endif
}

}  // namespace

Console::Console(std::FILE* out) : out_(out), terminal_(is_terminal(out)) {}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string result = vformat(fmt, args);
  va_end(args);
  return result;
}

void Console::write(std::string_view text) {
  // Empty text has no last character and must leave at_line_start_ as it was.
  if (text.empty()) return;
  at_line_start_ = text.back() == '\n';
  if (out_ != nullptr) {
    std::fwrite(text.data(), 1, text.size(), out_);
  } else {
    captured_.append(text);
  }
}

void Console::print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  write(vformat(fmt, args));
  va_end(args);
}

void Console::fail(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  write(vformat(fmt, args));
  va_end(args);
  throw ExitProgram{1};
}

void Console::flush() {
  if (out_ != nullptr) std::fflush(out_);
}

}  // namespace rendo
