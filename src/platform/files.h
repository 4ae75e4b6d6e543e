// The DOS file services the program was written against, on a POSIX or a
// Windows host.
//
// Paths use '/' or '\' as separators. Every path that is opened, created,
// searched or deleted goes through resolve_path first, so that names typed
// in any case find the files of a case-sensitive file system; Windows
// ignores the case of names itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

// The line end written by text-mode output files: LF on POSIX, CR LF on
// Windows.
extern const std::string_view kTextLineEnd;

inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The separator appended when a directory name is completed: '/' on POSIX,
// '\' on Windows.
extern const char kPathSeparator;

// On POSIX an absolute path begins with '/', which the DOS command line
// takes for a switch; there an argument that begins with '/' and holds a
// second '/' is a path. On Windows every such argument is a switch.
extern const bool kSlashPathsAreWords;

// The length of the drive that begins `path`: 2 for "X:" on Windows, and
// always 0 on POSIX, which has no drives.
size_t drive_length(std::string_view path);

// The extension of a message file the program creates, and names so on
// the console: ".msg" on POSIX, where the *.MSG tossers of a case-sensitive
// file system export only lower-case names; ".MSG" on Windows, whose file
// system ignores the case.
extern const std::string_view kMessageFileExtension;

// A file or directory name given on the command line (the log name, -a,
// -m, -o) as the program keeps it: on POSIX as given, so that a file it
// creates has the name the sysop typed; on Windows upper-cased, as the DOS
// program kept it.
std::string kept_name(std::string_view given);
// The name of an input file (a log, areas or history file, or the pattern
// that found it) as console messages show it: on POSIX as it is, that is
// as given or, for a file found by a pattern, the pattern's directory and
// the name on disk; on Windows in lower case, as the DOS program showed it.
std::string shown_name(std::string_view name);

// DOS wildcard match of one file name: '*' any run (also empty, also dots),
// '?' exactly one character, ASCII letters without regard to case; the
// pattern "*.*" matches every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

struct FoundFile {
  std::string name;  // as stored on disk
  uint64_t size = 0;
};

// Which files a search finds: plain files, or on Windows also those with
// the hidden or system attribute (a POSIX file has no such attributes; a
// leading '.' of its name always keeps it out).
enum class Attributes { kPlainOnly, kHiddenToo };

// Find first / find next: every plain file that matches the name part of
// `pattern` in its directory part, in ascending byte order of the names.
// A plain file is, on POSIX, a regular file (or a link to one) whose name
// does not begin with '.'; on Windows a file that is neither a directory
// nor hidden nor a system file (read-only and archived files are plain).
std::vector<FoundFile> find_files(
    std::string_view pattern, Attributes attributes = Attributes::kPlainOnly);

struct PathParts {
  std::string drive;  // "X:" on Windows; always empty on POSIX
  std::string dir;    // up to and including the last separator
  std::string name;   // without the extension
  std::string ext;    // from the last '.' of the file name, or empty
};
PathParts split_path(std::string_view path);

struct MatchingPath {
  std::string path;  // the pattern's drive and directory, and the found name
  uint64_t size = 0;
};
// Every file find_files finds for `pattern`, as the path to open it by.
std::vector<MatchingPath> matching_paths(std::string_view pattern);

// On POSIX resolves each component: an exact match is taken, else the
// first entry (ascending byte order) equal ignoring ASCII case, else it
// stays as written; separators in the result are '/'. On Windows the file
// system resolves names itself and the path is returned as written.
std::string resolve_path(std::string_view path);

// fopen of the resolved path, always in binary mode: the bytes written are
// the bytes given (text files end their lines with kTextLineEnd).
std::FILE* open_file(std::string_view path, const char* mode);

// Deletes the file; true when it is gone (also when it was gone already).
bool delete_file(std::string_view path);
// False when the system can tell that deleting the file would fail: on
// POSIX without write and search access to its directory, on Windows for a
// read-only file. A deletion can still fail for reasons it cannot tell
// (an immutable file, a file held open on Windows).
bool can_delete_file(std::string_view path);
// Has the directory entries of the directories that hold `paths` on disk,
// each directory once, so that files deleted there stay deleted after a
// power failure. Windows gives no way to flush a directory: nothing.
void sync_directories(const std::vector<std::string>& paths);

// Whether the (case-resolved) path names a regular file (or a link to
// one), not a directory, a device or a pipe.
bool is_regular_file(std::string_view path);

// What two paths share when they name the same file, whatever their
// spelling or links: on POSIX the device and the inode, on Windows the
// volume serial number and the file index.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file that the (case-resolved) path names, or nothing
// when it names none.
std::optional<FileIdentity> file_identity(std::string_view path);

// Has the written data of the open file `fd` on disk (fsync on POSIX,
// FlushFileBuffers on Windows). A device or pipe that cannot be
// synchronised counts as done: it has taken the data.
bool sync_to_disk(int fd);
// The same for a stream, once it is flushed.
bool sync_stream(std::FILE* file);

// Creates `path` for writing raw bytes. Never replaces a file: nullptr when
// one exists under that name (in any letter case, as resolve_path finds
// it) or the file cannot be made. On Windows the file may be deleted while
// it is open, so that an interrupt can remove it (interrupt.h).
std::FILE* create_new_file(std::string_view path);

// A file that is replaced whole: a new file is made beside it and renamed
// over it once complete, so that until then the file stays as it was.
struct Replacement {
  // The file to replace: the resolved path, a link followed to the file
  // it names. It need not exist yet.
  std::string target;
  // What the new file takes over from the file there (POSIX): its
  // permission bits, owner and group. A new file gets 0666 less the umask.
  bool exists = false;
  uint32_t mode = 0666;
  uint32_t owner = 0;
  uint32_t group = 0;
};
// How the file `path` names can be replaced; nothing when it must be
// written in place instead: it is not a regular file (a device, a pipe, a
// directory), a link that leads nowhere, or a file this process may not
// write (or, on Windows, one another program keeps from being deleted).
std::optional<Replacement> replacement_for(std::string_view path);
// Creates the new file `path` (beside r.target) as create_new_file does,
// with what r says it takes over; nullptr when it cannot be made so (a
// file given another owner than this process's can be made only by the
// superuser), leaving no file behind.
std::FILE* create_replacement(const Replacement& r, std::string_view path);
// Renames the file `from` over `to`, replacing a file of that name
// (MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows); false when it
// fails.
bool replace_file(std::string_view from, std::string_view to);

// A file read as raw bytes from its start, with no sharing restriction: on
// Windows too, others may write or delete it while it is read.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the (case-resolved) path; false when it cannot be opened.
  bool open(std::string_view path);
  void close();
  // Reads as much of data[0, size) as the file still holds. Returns the
  // bytes read; fewer than `size` only at the end of the file, or on a read
  // error, which counts as the end.
  size_t read(char* data, size_t size);
  // The same from `offset` on, without moving the position read() reads
  // from; several threads may call it at once.
  size_t read_at(uint64_t offset, char* data, size_t size) const;
  // Moves the position read() reads from to `offset`.
  void seek(uint64_t offset);

 private:
  intptr_t handle_ = -1;   // a descriptor on POSIX, a HANDLE on Windows
  uint64_t position_ = 0;  // where read() goes on, on Windows
};

// A file appended to under an exclusive lock that every other writer of
// the program respects; the lock lasts until the file is closed. On POSIX
// it is an advisory flock, on Windows a share mode that denies every other
// writer (readers are let in on both).
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the (case-resolved) path for appending, creating it, and takes
  // the lock without waiting; false when it cannot be opened or another
  // writer holds the lock.
  bool open(std::string_view path);
  bool is_open() const { return handle_ != -1; }
  // A regular file, not a device or a pipe: only it has a length to cut
  // back to.
  bool regular() const { return regular_; }
  // The file's length when it was opened (0 for a new file).
  uint64_t size_at_open() const { return size_at_open_; }
  // All of `data`, or false.
  bool append(std::string_view data);
  // Has what was appended on disk (and, for a file this run made, its
  // directory entry too).
  bool sync();
  // Cuts the file back to `size` bytes.
  bool cut_to(uint64_t size);
  // False when the close reports an error.
  bool close();

 private:
  friend class InterruptCut;  // cuts the file from an interrupt handler

  intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows
  bool regular_ = false;
  uint64_t size_at_open_ = 0;
  std::string path_;  // as resolved
};

}  // namespace rendo
