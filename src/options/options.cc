/*
 * Sorts out words of the command line: which log format a word names, whether an argument is a
 * switch, and what title the remaining arguments add up to.
 */
#include "options/options.h"

#include "platform/ascii.h"
#include "platform/files.h"

namespace rendo {

namespace {

constexpr LogFormat kFormats[] = {LogFormat::kVorn, LogFormat::kCrashMail,
                                  LogFormat::kHpt, LogFormat::kBinkd};

}  // namespace

const char* log_format_name(LogFormat format) {
  switch (format) {
    case LogFormat::kVorn:
      return "Vorn";
    case LogFormat::kCrashMail:
      return "CrashMail";
    case LogFormat::kHpt:
      return "hpt";
    case LogFormat::kBinkd:
      return "binkd";
  }
  // A value that no case names counts as Vorn.
  return "Vorn";
}

bool log_format_from_word(std::string_view word, LogFormat* format) {
  for (LogFormat f : kFormats) {
    if (equal_folded(word, log_format_name(f))) {
      *format = f;
      return true;
    }
  }
  return false;
}

bool is_switch(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  // Where slashed paths are words, "/var/log" is a path, but "/tmp" with its single slash is still
  // a switch.
  return !kSlashPathsAreWords || arg.find('/', 1) == std::string_view::npos;
}

std::string title_from_rest(std::string_view glued,
                            const std::vector<std::string>& args, size_t* i) {
  std::string title(glued);
  // With nothing glued on, the first argument gets no blank before it.
  bool first = glued.empty();
  for (++*i; *i < args.size(); ++*i) {
    if (!first) title += ' ';
    title += args[*i];
    first = false;
  }
  return title.substr(0, kTitleMax);
}

}  // namespace rendo
