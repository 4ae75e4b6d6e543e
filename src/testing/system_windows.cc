#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "testing/system.h"

namespace rendo::testing {

const bool kOnWindows = true;
const char* const kNullDevice = "NUL";
const bool kHasFileSizeLimit = false;
const bool kHasOtherProcesses = false;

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
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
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

RunResult run_binary(const std::vector<std::string>& args) {
  RunResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::string command = quoted(RENDO_BINARY);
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
  std::fflush(nullptr);
  const BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (started) {
    char chunk[4096];
    DWORD n = 0;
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

FileSizeLimit::FileSizeLimit(uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

RunResult run_on_full_disk(const std::vector<std::string>&, uint64_t) {
  return RunResult{};
}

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

namespace {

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
    return;
  }
  before_.resize(sizeof process_mask);
  std::memcpy(before_.data(), &process_mask, sizeof process_mask);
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
  for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  return count;
}

}  // namespace rendo::testing
