/*
 * Matches and splits DOS-style paths and opens files by them. matching_paths joins the directory
 * part of a pattern to each name find_files returns, and open_file resolves the letter case of a
 * path before opening it.
 */
#include "platform/files.h"

#include <string>

#include "platform/ascii.h"

namespace rendo {

namespace {

bool match_from(std::string_view p, std::string_view n) {
  // Iterative matcher with one backtrack point for the last '*'.
  size_t pi = 0, ni = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // Remembers the star and lets it match nothing at first; each later mismatch makes it take
      // one more character. For "*ab" on "aab", the 'b' fails at the second 'a', so the star takes
      // the first 'a' and the rest then matches.
      star = pi++;
      star_n = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || ascii_lower(p[pi]) == ascii_lower(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++star_n;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Once the name is used up, only stars may remain in the pattern.
  return pi == p.size();
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // The general matcher would demand a dot and so miss a name like "README".
  if (pattern == "*.*") return true;
  return match_from(pattern, name);
}

PathParts split_path(std::string_view path) {
  PathParts parts;
  const size_t drive = drive_length(path);
  parts.drive = std::string(path.substr(0, drive));
  size_t last = std::string_view::npos;
  for (size_t i = drive; i < path.size(); ++i) {
    if (is_path_separator(path[i])) last = i;
  }
  size_t name_start = last == std::string_view::npos ? drive : last + 1;
  parts.dir = std::string(path.substr(drive, name_start - drive));
  std::string_view file = path.substr(name_start);
  // The last dot counts: "a.tar.gz" gives the name "a.tar" and the extension ".gz".
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(file);
  } else {
    parts.name = std::string(file.substr(0, dot));
    parts.ext = std::string(file.substr(dot));
  }
  return parts;
}

std::vector<MatchingPath> matching_paths(std::string_view pattern) {
  const PathParts parts = split_path(pattern);
  std::vector<MatchingPath> paths;
  for (FoundFile& file : find_files(pattern)) {
    paths.push_back({parts.drive + parts.dir + file.name, file.size});
  }
  return paths;
}

std::FILE* open_file(std::string_view path, const char* mode) {
  // Windows' C library would write CR LF for every LF of a text-mode
  // stream; the callers write their own line ends.
  std::string binary = mode;
  // The mode "w" becomes "wb"; one that already holds a 'b' stays as it is.
  if (binary.find('b') == std::string::npos) binary += 'b';
  return std::fopen(resolve_path(path).c_str(), binary.c_str());
}

bool sync_stream(std::FILE* file) { return sync_to_disk(fileno(file)); }

}  // namespace rendo
