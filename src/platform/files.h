// The DOS file services the program was written against, on a POSIX host.
//
// Paths use '/' or '\' as separators. Every path that is opened, created,
// searched or deleted goes through resolve_path first, so that names typed
// in any case (and stored upper-cased) find the files of a case-sensitive
// file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

// The line end written by text-mode output files.
inline constexpr std::string_view kTextLineEnd = "\n";

inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The separator appended when a directory name is completed.
inline constexpr char kPathSeparator = '/';

// The extension of a message file created on disk: the *.MSG tossers of a
// case-sensitive file system export only lower-case names. The program's own
// messages still name the file "%d.MSG".
inline constexpr std::string_view kMessageFileExtension = ".msg";

// DOS wildcard match of one file name: '*' any run (also empty, also dots),
// '?' exactly one character, ASCII letters without regard to case; the
// pattern "*.*" matches every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

struct FoundFile {
  std::string name;  // as stored on disk
  uint64_t size = 0;
};

// Find first / find next: every plain file (a regular file, or a link to
// one, whose name does not begin with '.') that matches the name part of
// `pattern` in its directory part, in ascending byte order of the names.
std::vector<FoundFile> find_files(std::string_view pattern);

struct PathParts {
  std::string drive;  // always empty on POSIX
  std::string dir;    // up to and including the last separator
  std::string name;   // without the extension
  std::string ext;    // from the last '.' of the file name, or empty
};
PathParts split_path(std::string_view path);

// Resolves each component: an exact match is taken, else the first entry
// (ascending byte order) equal ignoring ASCII case, else it stays as written.
// Separators in the result are '/'.
std::string resolve_path(std::string_view path);

// fopen of the resolved path.
std::FILE* open_file(std::string_view path, const char* mode);

// Deletes the file; the result is deliberately not reported.
void delete_file(std::string_view path);

// Has the written data of the open file `fd` on disk (fsync). A device or
// pipe that cannot be synchronised counts as done: it has taken the data.
bool sync_to_disk(int fd);

}  // namespace rendo
