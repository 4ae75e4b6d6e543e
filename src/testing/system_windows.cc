/*
 * Gives the tests their Windows means of starting programs, holding and marking files, sending
 * Ctrl-C and narrowing the process to one processor. Helper objects take a handle or change a
 * setting in the constructor and undo it in the destructor, so what they arrange lasts as long as
 * the object. Handles are kept as integers, with -1 meaning that there is none to close. What is
 * not provided here is a stub that returns false, -1 or an empty result, and the kHas constants
 * say so for several of these abilities.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "testing/system.h"

namespace rendo::testing {

const bool kOnWindows = true;
const char* const kNullDevice = "NUL";
const bool kHasFileSizeLimit = false;
const bool kHasOtherProcesses = false;
const bool kHasSignals = false;

namespace {

// One argument as the C library's command-line parser reads it back:
// quoted, with quotes and the backslashes in front of them escaped.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote, so a run of them is doubled there and
    // one more escapes the quote itself: one backslash and a quote come out as three backslashes
    // and a quote. In front of any other character the run is copied as it is.
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // A run at the end stands before the closing quote, so it is doubled too; otherwise the last
  // backslash would escape that quote and the next argument would run into this one.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace

void set_environment(const char* name, const char* value) {
  _putenv_s(name, value != nullptr ? value : "");
}

void reread_time_zone() { _tzset(); }

std::string full_device() { return ""; }

// Only standard output is captured; standard input and error are this process's own. The status
// stays -1 when the pipe or the process cannot be made, and there is no time limit on the wait.
RunResult run_command(const std::string& program,
                      const std::vector<std::string>& args) {
  RunResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe: error " << GetLastError();
    return result;
  }
  // Both ends were created inheritable. The child needs only the write end, so the read end is
  // taken out of what it inherits.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::string command = quoted(program);
  for (const std::string& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Empties this process's own buffers first, so that its earlier output comes before what the
  // child writes to the shared standard error.
  std::fflush(nullptr);
  // No application name: the system searches PATH for the first word of
  // the command line, as execvp does.
  const BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process);
  // The child has its own copy by now. While this one stayed open the pipe would never report its
  // end, and the read loop below would hang.
  CloseHandle(write_end);
  if (started) {
    char chunk[4096];
    DWORD n = 0;
    // Reads to the end before waiting: a child that fills the pipe blocks until someone reads, so
    // waiting first could deadlock. ReadFile fails once the last write end is closed, which ends
    // the loop.
    while (ReadFile(read_end, chunk, sizeof chunk, &n, nullptr) && n > 0) {
      result.console.append(chunk, n);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
      result.status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}

// Tries each PATH entry in order and returns the first match that is not a directory. An empty
// entry stands for the current directory. For a name without a dot, such as "tool", each directory
// is tried with "tool" and then "tool.exe"; a dot anywhere in the name rules out the second.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  const bool has_extension = name.find('.') != std::string::npos;
  while (true) {
    const size_t semicolon = dirs.find(';');
    // Without a semicolon the position is npos, and substr then takes all that is left: the last
    // entry, after which the loop ends.
    const std::string dir(dirs.substr(0, semicolon));
    const std::string candidate = (dir.empty() ? "." : dir) + "\\" + name;
    for (const std::string& file :
         {candidate, has_extension ? std::string() : candidate + ".exe"}) {
      if (file.empty()) continue;
      const DWORD attributes = GetFileAttributesA(file.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return file;
      }
    }
    if (semicolon == std::string_view::npos) return "";
    dirs.remove_prefix(semicolon + 1);
  }
}

// The signal number makes no difference: the C runtime's default action for a raised signal, like
// abort(), ends the process with exit code 3.
std::function<bool(int)> ended_by_signal(int) {
  return ::testing::ExitedWithCode(3);
}

bool send_console_interrupt() {
  // A console of its own, so that the event reaches no other process, and
  // Ctrl-C not ignored, whatever the parent passed on.
  FreeConsole();
  if (!AllocConsole()) return false;
  SetConsoleCtrlHandler(nullptr, FALSE);
  // Group 0 means every process on this console, hence the new console above. The event is handled
  // on a thread of its own, so true says that it was sent, not that it has taken effect.
  return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

// The cast gives -1073741510, the same negative number that run_command's cast makes of this exit
// code.
std::function<bool(int)> ended_by_console_event() {
  return ::testing::ExitedWithCode(static_cast<int>(0xC000013Au));
}

bool running_as_root() { return false; }

RunResult run_binary(const std::vector<std::string>& args) {
  return run_command(RENDO_BINARY, args);
}

const bool kHasTerminals = false;
RunResult run_binary_on_terminal(const std::vector<std::string>&) {
  return RunResult{};
}

FileSizeLimit::FileSizeLimit(uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

RunResult run_on_full_disk(const std::vector<std::string>&, uint64_t) {
  return RunResult{};
}

// Sharing only reads makes any other open for writing fail while this handle lives. A reader gets
// in only if it shares writing in turn. The file must exist already; held_ tells whether the open
// worked.
OtherWriter::OtherWriter(const std::string& path) {
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<intptr_t>(handle);
  held_ = true;
}

OtherWriter::~OtherWriter() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

OtherProcessWriter::OtherProcessWriter(const std::string&) {}
OtherProcessWriter::~OtherProcessWriter() {}

// Share mode 0 refuses every other open for reading, writing or deleting until the destructor
// closes the handle.
HeldWithoutSharing::HeldWithoutSharing(const std::string& path) {
  HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<intptr_t>(handle);
  }
}

HeldWithoutSharing::~HeldWithoutSharing() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool make_symlink(const std::string&, const std::string&) { return false; }

bool make_hard_link(const std::string& target, const std::string& link) {
  // CreateHardLinkA takes the new name first, the reverse of this function's order.
  return CreateHardLinkA(link.c_str(), target.c_str(), nullptr) != 0;
}

bool make_fifo(const std::string&) { return false; }

FifoReader::FifoReader(const std::string&) {}
FifoReader::~FifoReader() {}
void FifoReader::read_available(std::string*) {}

// Windows refuses to truncate a file below a mapped view, while appending still works. path_ is
// set last, so it names the file only if every step succeeded; after an early return the
// destructor releases what was obtained. Empty content ends that way, since a file of no bytes
// cannot be mapped.
UnshrinkableFile::UnshrinkableFile(const std::string& name,
                                   std::string_view content) {
  write_file(name, content);
  // Others may still read, write and append: the program opens it as its
  // history file.
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  file_ = reinterpret_cast<intptr_t>(file);
  HANDLE mapping =
      CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return;
  mapping_ = reinterpret_cast<intptr_t>(mapping);
  view_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view_ != nullptr) path_ = name;
}

UnshrinkableFile::~UnshrinkableFile() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  if (mapping_ != -1) CloseHandle(reinterpret_cast<HANDLE>(mapping_));
  if (file_ != -1) CloseHandle(reinterpret_cast<HANDLE>(file_));
}

int run_binary_into_closed_pipe(const std::vector<std::string>&) { return -1; }
int run_binary_with_file_size_limit(const std::vector<std::string>&,
                                    const std::string&, uint64_t) {
  return -1;
}

// The foreseen kind sets the read-only attribute, which a program can see before it tries to
// delete. The other kind holds a handle that does not share deletion, so the attributes look
// normal and only the deletion itself fails. A failure is reported through why_not_.
UndeletableLog::UndeletableLog(const std::string& path, Kind kind)
    : target_(path) {
  if (kind == Kind::kForeseen) {
    const DWORD now = GetFileAttributesA(path.c_str());
    if (now == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesA(path.c_str(), now | FILE_ATTRIBUTE_READONLY)) {
      why_not_ = "cannot make the log read-only";
    }
    // The attributes from before the change, so that a log that was read-only already stays so
    // after the destructor.
    saved_ = now;
    return;
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    why_not_ = "cannot hold the log open";
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
}

UndeletableLog::~UndeletableLog() {
  // With why_not_ set nothing was changed or opened, and saved_ may hold the invalid value, which
  // must not be written back.
  if (!why_not_.empty()) return;
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
  } else {
    SetFileAttributesA(target_.c_str(), static_cast<DWORD>(saved_));
  }
}

BackgroundRun::BackgroundRun(const std::vector<std::string>&,
                             const std::string&, bool, Program) {}
BackgroundRun::~BackgroundRun() {}
void BackgroundRun::send(Signal) {}
std::optional<Signal> BackgroundRun::wait(int* status) {
  *status = -1;
  return std::nullopt;
}

namespace {

// SetFileAttributesA replaces the whole set, so the present attributes are read first and kept.
bool add_attribute(const std::string& path, DWORD attribute) {
  const DWORD now = GetFileAttributesA(path.c_str());
  return now != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesA(path.c_str(), now | attribute);
}

}  // namespace

bool set_hidden(const std::string& path) {
  return add_attribute(path, FILE_ATTRIBUTE_HIDDEN);
}
bool set_system(const std::string& path) {
  return add_attribute(path, FILE_ATTRIBUTE_SYSTEM);
}

OneProcessor::OneProcessor() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask,
                              &system_mask) ||
      process_mask == 0) {
    // A zero mask names no processor to choose, so the affinity stays as it is and narrowed_ is
    // not set.
    return;
  }
  before_.resize(sizeof process_mask);
  std::memcpy(before_.data(), &process_mask, sizeof process_mask);
  // Keeps only the lowest set bit: for a mask of binary 1100 the negation ends in 0100, and the
  // two share just 0100. The choice is thus a processor the process may already use.
  const DWORD_PTR lowest = process_mask & (~process_mask + 1);
  narrowed_ = SetProcessAffinityMask(GetCurrentProcess(), lowest) != 0;
}

OneProcessor::~OneProcessor() {
  if (!narrowed_) return;
  DWORD_PTR mask = 0;
  std::memcpy(&mask, before_.data(), sizeof mask);
  SetProcessAffinityMask(GetCurrentProcess(), mask);
}

unsigned affinity_count() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask,
                              &system_mask)) {
    return 0;
  }
  unsigned count = 0;
  // Each step clears the lowest set bit, so the loop runs once per processor: binary 1011, 1010,
  // 1000, 0 counts 3.
  for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  return count;
}

}  // namespace rendo::testing
