// The file services on Windows: the system searches directories and
// ignores the case of names itself; the history lock is a share mode that
// denies every other writer. Names are bytes of the ANSI code page, as the
// program's DOS ancestor had them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/ascii.h"
#include "platform/files.h"

namespace rendo {

const std::string_view kTextLineEnd = "\r\n";
const char kPathSeparator = '\\';
const bool kSlashPathsAreWords = false;
const std::string_view kMessageFileExtension = ".MSG";

namespace {

HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

intptr_t handle_value(HANDLE handle) {
  return reinterpret_cast<intptr_t>(handle);
}

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Attributes that keep an entry out of a search: only plain files match.
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// Whether the handle is a file on a disk, which has a length and can be
// flushed; devices, consoles and pipes are not.
bool on_disk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// Up to `size` bytes by ReadFile on a handle opened for synchronous
// reading: at `*offset` when given (the offset goes with the call, so
// threads reading at once do not disturb each other), else from where a
// pipe or device stands.
size_t read_handle(HANDLE handle, const uint64_t* offset, char* data,
                   size_t size) {
  size_t have = 0;
  while (have < size) {
    const DWORD want = static_cast<DWORD>(
        std::min<size_t>(size - have, static_cast<size_t>(1) << 30));
    OVERLAPPED where{};
    if (offset != nullptr) {
      const uint64_t at = *offset + have;
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
    }
    DWORD got = 0;
    if (!ReadFile(handle, data + have, want, &got,
                  offset != nullptr ? &where : nullptr) ||
        got == 0) {
      break;
    }
    have += got;
  }
  return have;
}

// Has what was written on disk; a device or a pipe has no disk to flush.
bool flush_if_on_disk(HANDLE handle) {
  return !on_disk(handle) || FlushFileBuffers(handle) != 0;
}

}  // namespace

size_t drive_length(std::string_view path) {
  return path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':' ? 2 : 0;
}

std::string kept_name(std::string_view given) { return to_upper(given); }
std::string shown_name(std::string_view name) { return to_lower(name); }

std::string resolve_path(std::string_view path) { return std::string(path); }

std::vector<FoundFile> find_files(std::string_view pattern,
                                  Attributes attributes) {
  const PathParts parts = split_path(pattern);
  const std::string name_pattern = parts.name + parts.ext;
  // Every entry is listed and matched here: the system's own wildcards
  // would also match the short 8.3 names and treat "*.*" and '?' in ways
  // of their own.
  const std::string search = parts.drive + parts.dir + "*";
  std::vector<FoundFile> found;
  WIN32_FIND_DATAA entry;
  HANDLE search_handle = FindFirstFileA(search.c_str(), &entry);
  if (search_handle == INVALID_HANDLE_VALUE) return found;
  const DWORD excluded =
      attributes == Attributes::kHiddenToo
          ? kNotPlain & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)
          : kNotPlain;
  do {
    if ((entry.dwFileAttributes & excluded) != 0) continue;
    const std::string name = entry.cFileName;
    if (!wildcard_match(name_pattern, name)) continue;
    const uint64_t size =
        (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    found.push_back({name, size});
  } while (FindNextFileA(search_handle, &entry));
  FindClose(search_handle);
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) {
              return std::string_view(a.name) < std::string_view(b.name);
            });
  return found;
}

bool delete_file(std::string_view path) {
  if (DeleteFileA(std::string(path).c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool can_delete_file(std::string_view path) {
  // Windows refuses to delete a read-only file; the rights on the folder
  // it leaves to the deletion to tell.
  const DWORD attributes = GetFileAttributesA(std::string(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void sync_directories(const std::vector<std::string>&) {}

bool is_regular_file(std::string_view path) {
  const DWORD attributes = GetFileAttributesA(std::string(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  // A name such as NUL or CON opens a device whatever the attributes say.
  HANDLE handle =
      CreateFileA(std::string(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool disk = on_disk(handle);
  CloseHandle(handle);
  return disk;
}

std::optional<FileIdentity> file_identity(std::string_view path) {
  // Opened for no access at all, only to ask about the file; directories
  // open only with backup semantics.
  HANDLE handle =
      CreateFileA(std::string(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool sync_to_disk(int fd) {
  const intptr_t os_handle = _get_osfhandle(fd);
  if (os_handle == -1) return false;
  return flush_if_on_disk(handle_of(os_handle));
}

std::FILE* create_new_file(std::string_view path) {
  // CREATE_NEW: never an existing file, and the system finds one whose name
  // differs only in case.
  HANDLE handle = CreateFileA(std::string(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(handle_value(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

std::optional<Replacement> replacement_for(std::string_view path) {
  Replacement r;
  r.target = std::string(path);
  // Opened as the rename will need it: a file that is read-only, or that
  // another program holds without letting it be deleted, fails here and
  // is written in place.
  HANDLE handle =
      CreateFileA(r.target.c_str(), GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return r;
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool plain = on_disk(handle) &&
                     GetFileInformationByHandle(handle, &info) != 0 &&
                     info.nNumberOfLinks == 1;
  CloseHandle(handle);
  if (!plain) return std::nullopt;
  r.exists = true;
  return r;
}

std::FILE* create_replacement(const Replacement&, std::string_view path) {
  return create_new_file(path);
}

bool replace_file(std::string_view from, std::string_view to) {
  return MoveFileExA(std::string(from).c_str(), std::string(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

bool InputFile::open(std::string_view path) {
  close();
  HANDLE handle =
      CreateFileA(std::string(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle_value(handle);
  position_ = 0;
  return true;
}

void InputFile::close() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
  handle_ = -1;
}

size_t InputFile::read(char* data, size_t size) {
  if (handle_ == -1) return 0;
  HANDLE handle = handle_of(handle_);
  // A pipe or device has no offsets to read at.
  const size_t have =
      read_handle(handle, on_disk(handle) ? &position_ : nullptr, data, size);
  position_ += have;
  return have;
}

size_t InputFile::read_at(uint64_t offset, char* data, size_t size) const {
  if (handle_ == -1) return 0;
  return read_handle(handle_of(handle_), &offset, data, size);
}

void InputFile::seek(uint64_t offset) { position_ = offset; }

bool AppendFile::open(std::string_view path) {
  close();
  path_ = std::string(path);
  // Sharing only reading denies the file to every other writer for as long
  // as it is open, and fails when another writer has it open already.
  HANDLE handle =
      CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle_value(handle);
  regular_ = on_disk(handle);
  LARGE_INTEGER size{};
  if (regular_ && !GetFileSizeEx(handle, &size)) {
    close();
    return false;
  }
  size_at_open_ = regular_ ? static_cast<uint64_t>(size.QuadPart) : 0;
  return true;
}

bool AppendFile::append(std::string_view data) {
  HANDLE handle = handle_of(handle_);
  // No other writer can move the end while the file is open.
  if (regular_) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle, zero, nullptr, FILE_END)) return false;
  }
  while (!data.empty()) {
    const DWORD want = static_cast<DWORD>(
        std::min<size_t>(data.size(), static_cast<size_t>(1) << 30));
    DWORD wrote = 0;
    if (!WriteFile(handle, data.data(), want, &wrote, nullptr) || wrote == 0) {
      return false;
    }
    data.remove_prefix(wrote);
  }
  return true;
}

bool AppendFile::sync() {
  // The directory entry of a new file is the file system's to keep: Windows
  // gives no way to flush a directory.
  return flush_if_on_disk(handle_of(handle_));
}

bool AppendFile::cut_to(uint64_t size) {
  HANDLE handle = handle_of(handle_);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
}

bool AppendFile::close() {
  if (handle_ == -1) return true;
  const bool ok = CloseHandle(handle_of(handle_)) != 0;
  handle_ = -1;
  return ok;
}

}  // namespace rendo
