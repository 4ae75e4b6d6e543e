// The file services on POSIX: names are resolved against a case-sensitive
// file system, the history lock is an advisory flock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/files.h"

namespace rendo {

const std::string_view kTextLineEnd = "\n";
const char kPathSeparator = '/';
const bool kSlashPathsAreWords = true;
const std::string_view kMessageFileExtension = ".msg";

namespace {

// A directory that can't be opened gives the same empty list as one without entries. readdir
// promises no order, so the bytewise sort is what makes the choice among names differing only in
// case repeatable.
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

size_t drive_length(std::string_view) { return 0; }

std::string kept_name(std::string_view given) { return std::string(given); }
std::string shown_name(std::string_view name) { return std::string(name); }

std::string resolve_path(std::string_view path) {
  std::string out;
  size_t i = 0;
  if (!path.empty() && is_path_separator(path[0])) {
    out.push_back('/');
    while (i < path.size() && is_path_separator(path[i])) ++i;
  }
  // Turns false at the first component without a match and stays so: nothing can exist below a
  // missing directory, so the rest is copied without probing.
  bool parent_exists = true;
  while (i < path.size()) {
    size_t end = i;
    while (end < path.size() && !is_path_separator(path[end])) ++end;
    std::string component(path.substr(i, end - i));
    if (parent_exists) {
      struct stat st;
      std::string probe = out;
      probe.append(component);
      // lstat does not follow links, so a dangling link still counts as the exact name.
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
      // A run of separators becomes one '/', and a trailing one is kept: SUB/ gives Sub/.
      out += '/';
      while (i < path.size() && is_path_separator(path[i])) ++i;
    }
  }
  return out;
}

std::vector<FoundFile> find_files(std::string_view pattern, Attributes) {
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

bool delete_file(std::string_view path) {
  return ::unlink(resolve_path(path).c_str()) == 0 || errno == ENOENT;
}

namespace {

// The directory that holds the resolved path, "." for a bare name.
std::string directory_of(const std::string& resolved) {
  const PathParts parts = split_path(resolved);
  return parts.dir.empty() ? "." : parts.dir;
}

}  // namespace

bool can_delete_file(std::string_view path) {
  // The effective ids decide, as they do for the unlink itself.
  return ::faccessat(AT_FDCWD, directory_of(resolve_path(path)).c_str(),
                     W_OK | X_OK, AT_EACCESS) == 0;
}

void sync_directories(const std::vector<std::string>& paths) {
  std::vector<std::string> dirs;
  for (const std::string& path : paths) {
    std::string dir = directory_of(resolve_path(path));
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) {
      dirs.push_back(std::move(dir));
    }
  }
  for (const std::string& dir : dirs) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    // A directory that cannot be synchronised leaves at worst a deleted
    // log to come back, which the history's ledger then passes over.
    (void)::fsync(fd);
    ::close(fd);
  }
}

bool is_regular_file(std::string_view path) {
  struct stat st;
  return ::stat(resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An inode number is unique only within its device, so both are needed to tell whether two names
// lead to one file.
std::optional<FileIdentity> file_identity(std::string_view path) {
  struct stat st;
  if (::stat(resolve_path(path).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev),
                      static_cast<uint64_t>(st.st_ino)};
}

bool sync_to_disk(int fd) {
  if (::fsync(fd) == 0) return true;
  // fsync gives these errors for descriptors that do not support syncing, such as pipes; that is
  // not counted as a failed write.
  return errno == EINVAL || errno == EROFS;
}

std::FILE* create_new_file(std::string_view path) {
  // O_EXCL: never an existing file, also not one whose name differs only in
  // case, since the name is resolved first.
  const int fd = ::open(resolve_path(path).c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  // fdopen takes over the descriptor only when it succeeds.
  if (file == nullptr) ::close(fd);
  return file;
}

std::optional<Replacement> replacement_for(std::string_view path) {
  Replacement r;
  r.target = resolve_path(path);
  struct stat st;
  if (::lstat(r.target.c_str(), &st) != 0) {
    if (errno == ENOENT) return r;
    return std::nullopt;
  }
  if (S_ISLNK(st.st_mode)) {
    // The file the link names is replaced, and the link stays.
    char* real = ::realpath(r.target.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    r.target = real;
    std::free(real);
    if (::stat(r.target.c_str(), &st) != 0) return std::nullopt;
  }
  // A file of several names is written in place: a rename would give the
  // new file one name only.
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1 ||
      ::access(r.target.c_str(), W_OK) != 0) {
    return std::nullopt;
  }
  r.exists = true;
  r.mode = static_cast<uint32_t>(st.st_mode & 07777);
  r.owner = static_cast<uint32_t>(st.st_uid);
  r.group = static_cast<uint32_t>(st.st_gid);
  return r;
}

std::FILE* create_replacement(const Replacement& r, std::string_view path) {
  const std::string name = resolve_path(path);
  // Nobody else may open it before it has the old file's permissions.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        r.exists ? 0600 : 0666);
  if (fd < 0) return nullptr;
  bool ok = true;
  if (r.exists) {
    struct stat st;
    ok = ::fstat(fd, &st) == 0;
    if (ok && (st.st_uid != r.owner || st.st_gid != r.group)) {
      ok = ::fchown(fd, r.owner, r.group) == 0;
    }
    ok = ok && ::fchmod(fd, static_cast<mode_t>(r.mode)) == 0;
  }
  std::FILE* file = ok ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    ::close(fd);
    ::unlink(name.c_str());
  }
  return file;
}

bool replace_file(std::string_view from, std::string_view to) {
  return ::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}

namespace {

int fd_of(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

bool InputFile::open(std::string_view path) {
  close();
  handle_ = ::open(resolve_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  position_ = 0;  // the descriptor keeps read()'s position itself
  return handle_ >= 0;
}

void InputFile::close() {
  if (handle_ >= 0) ::close(fd_of(handle_));
  handle_ = -1;
}

// Loops because a single read may return less than asked. A short count therefore means the end of
// the file or an error, and the two look alike to the caller.
size_t InputFile::read(char* data, size_t size) {
  size_t have = 0;
  while (have < size && handle_ >= 0) {
    const ssize_t n = ::read(fd_of(handle_), data + have, size - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  return have;
}

// pread leaves the descriptor's position alone, so calls here do not disturb a sequence of read()
// calls.
size_t InputFile::read_at(uint64_t offset, char* data, size_t size) const {
  size_t have = 0;
  while (have < size && handle_ >= 0) {
    const ssize_t n = ::pread(fd_of(handle_), data + have, size - have,
                              static_cast<off_t>(offset + have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  return have;
}

void InputFile::seek(uint64_t offset) {
  if (handle_ >= 0)
    (void)::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET);
}

bool AppendFile::open(std::string_view path) {
  close();
  path_ = resolve_path(path);
  handle_ =
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (handle_ < 0) return false;
  // The lock keeps a second writing run from interleaving its block with
  // ours; readers are not held off.
  if (::flock(fd_of(handle_), LOCK_EX | LOCK_NB) != 0) {
    // Resets handle_ too, so a refused lock leaves the object closed.
    close();
    return false;
  }
  struct stat st;
  regular_ = ::fstat(fd_of(handle_), &st) == 0 && S_ISREG(st.st_mode);
  size_at_open_ = regular_ ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

// On failure a part of the data may already be in the file; cut_to(size_at_open()) takes it back.
// A write of zero bytes counts as failure, which keeps the loop from spinning.
bool AppendFile::append(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_of(handle_), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool AppendFile::sync() {
  if (!sync_to_disk(fd_of(handle_))) return false;
  if (regular_ && size_at_open_ == 0) {
    // A file made by this run is only safe once its directory entry is on
    // disk too.
    const std::string dir = directory_of(path_);
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
      (void)::fsync(dir_fd);
      ::close(dir_fd);
    }
  }
  return true;
}

// Because of O_APPEND the next append lands at the new end, with no seek needed.
bool AppendFile::cut_to(uint64_t size) {
  return ::ftruncate(fd_of(handle_), static_cast<off_t>(size)) == 0;
}

bool AppendFile::close() {
  if (handle_ < 0) return true;
  const bool ok = ::close(fd_of(handle_)) == 0;
  // Cleared even when closing failed: the descriptor may already be reused, so a second close
  // could hit another file.
  handle_ = -1;
  return ok;
}

}  // namespace rendo
