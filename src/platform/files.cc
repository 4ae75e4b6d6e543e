#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"

namespace rendo {

namespace {

bool match_from(std::string_view p, std::string_view n) {
  // Iterative matcher with one backtrack point for the last '*'.
  size_t pi = 0, ni = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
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
  return pi == p.size();
}

std::vector<std::string> list_directory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  return match_from(pattern, name);
}

PathParts split_path(std::string_view path) {
  PathParts parts;
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (is_path_separator(path[i])) last = i;
  }
  size_t name_start = last == std::string_view::npos ? 0 : last + 1;
  parts.dir = std::string(path.substr(0, name_start));
  std::string_view file = path.substr(name_start);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(file);
  } else {
    parts.name = std::string(file.substr(0, dot));
    parts.ext = std::string(file.substr(dot));
  }
  return parts;
}

std::string resolve_path(std::string_view path) {
  std::string out;
  size_t i = 0;
  if (!path.empty() && is_path_separator(path[0])) {
    out.push_back('/');
    while (i < path.size() && is_path_separator(path[i])) ++i;
  }
  bool parent_exists = true;
  while (i < path.size()) {
    size_t end = i;
    while (end < path.size() && !is_path_separator(path[end])) ++end;
    std::string component(path.substr(i, end - i));
    if (parent_exists) {
      struct stat st;
      std::string probe = out;
      probe.append(component);
      if (lstat(probe.c_str(), &st) != 0) {
        std::string found;
        for (const std::string& entry : list_directory(out)) {
          if (equal_folded(entry, component)) {
            found = entry;
            break;
          }
        }
        if (found.empty()) {
          parent_exists = false;
        } else {
          component = found;
        }
      }
    }
    out += component;
    i = end;
    if (i < path.size()) {
      out += '/';
      while (i < path.size() && is_path_separator(path[i])) ++i;
    }
  }
  return out;
}

std::vector<FoundFile> find_files(std::string_view pattern) {
  PathParts parts = split_path(pattern);
  std::string name_pattern = parts.name + parts.ext;
  std::string dir = resolve_path(parts.drive + parts.dir);
  std::vector<FoundFile> found;
  for (const std::string& entry : list_directory(dir)) {
    if (entry.empty() || entry[0] == '.') continue;
    if (!wildcard_match(name_pattern, entry)) continue;
    struct stat st;
    if (stat((dir + entry).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back({entry, static_cast<uint64_t>(st.st_size)});
  }
  return found;
}

std::FILE* open_file(std::string_view path, const char* mode) {
  return std::fopen(resolve_path(path).c_str(), mode);
}

void delete_file(std::string_view path) {
  (void)unlink(resolve_path(path).c_str());
}

bool sync_to_disk(int fd) {
  if (::fsync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;
}

}  // namespace rendo
