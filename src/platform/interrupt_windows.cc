// Interrupts on Windows: the console's control events (Ctrl-C, Ctrl-Break,
// closing the console window, logoff and shutdown), which the system
// delivers on a thread of its own, and the C library's SIGINT and SIGTERM,
// which raise() delivers on the thread that raises them.
#include <windows.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/interrupt.h"

namespace rendo {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// How a process that a console event ends exits: the status Windows gives a
// program stopped by Ctrl-C.
constexpr UINT kEndedByConsoleEvent = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// The file to cut, its length before the block, and the thread that writes
// it, which is stopped before a cut from another thread. Set and cleared by
// the program's thread under `cut_lock`; a console event's thread takes the
// lock for its cut and ends the process while it holds it, so the handle it
// cuts is never one already closed.
SRWLOCK cut_lock = SRWLOCK_INIT;
HANDLE cut_handle = nullptr;
LONGLONG cut_length = 0;
HANDLE writer_thread = nullptr;
DWORD writer_thread_id = 0;
// The files to remove, changed under `cut_lock` too. They were made
// sharing deletion, so that a file still open is removed as the process
// ends.
std::vector<std::string> listed;
// The list holds a use of the interrupts (below) while it is not empty.
bool list_uses = false;

// An InterruptHold lives: the C library's signals are kept for later, and a
// console event's thread waits for `hold_over` (a manual-reset event, set
// while no hold lives).
volatile LONG holding = 0;
HANDLE hold_over = nullptr;
volatile sig_atomic_t signal_held[kSignalCount];
volatile LONG console_event_held = 0;

// How many of an armed InterruptCut, a list of files to remove and a live
// InterruptHold have the
// interrupts now; the handlers are in place while it is not 0. What each
// signal did before; `installed` is false for one the process ignored,
// which keeps being ignored (Ctrl-C that the process ignores reaches no
// handler in the first place).
int users = 0;
void (*previous[kSignalCount])(int);
bool installed[kSignalCount];

int signal_index(int sig) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) return i;
  }
  return -1;
}

// Cuts the armed file back and has that on disk; the caller holds
// `cut_lock`. Nothing is left to do when a step fails: the process ends
// either way.
void cut_armed_file() {
  if (cut_handle == nullptr) return;
  if (writer_thread != nullptr && GetCurrentThreadId() != writer_thread_id) {
    // The writer must not append behind the cut. A suspension takes effect
    // once GetThreadContext has returned.
    SuspendThread(writer_thread);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(writer_thread, &context);
  }
  LARGE_INTEGER at{};
  at.QuadPart = cut_length;
  if (SetFilePointerEx(cut_handle, at, nullptr, FILE_BEGIN)) {
    SetEndOfFile(cut_handle);
  }
  FlushFileBuffers(cut_handle);
}

// Removes the listed files; the caller holds `cut_lock`.
void remove_listed_files() {
  for (const std::string& path : listed) DeleteFileA(path.c_str());
}

[[noreturn]] void end_by_console_event() {
  AcquireSRWLockExclusive(&cut_lock);
  cut_armed_file();
  remove_listed_files();
  TerminateProcess(GetCurrentProcess(), kEndedByConsoleEvent);
  ExitProcess(kEndedByConsoleEvent);  // not reached
}

// The signal's own default action ends the process (status 3).
[[noreturn]] void end_by_signal(int sig) {
  AcquireSRWLockExclusive(&cut_lock);
  cut_armed_file();
  remove_listed_files();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  TerminateProcess(GetCurrentProcess(), 3);  // not reached
  ExitProcess(3);
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  InterlockedExchange(&console_event_held, 1);
  WaitForSingleObject(hold_over, INFINITE);
  end_by_console_event();
}

extern "C" void on_signal(int sig) {
  const int i = signal_index(sig);
  if (i < 0) return;
  // The C library put back the default before calling.
  std::signal(sig, on_signal);
  if (holding != 0) {
    signal_held[i] = 1;
    return;
  }
  end_by_signal(sig);
}

void take_interrupts() {
  if (users++ > 0) return;
  if (hold_over == nullptr)
    hold_over = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  // The signals first: the C library may add a console handler of its own
  // for them, and the handler added last is asked first.
  for (int i = 0; i < kSignalCount; ++i) {
    previous[i] = std::signal(kSignals[i], on_signal);
    installed[i] = previous[i] != SIG_ERR;
    if (previous[i] == SIG_IGN) {
      std::signal(kSignals[i], SIG_IGN);
      installed[i] = false;
    }
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void give_back_interrupts() {
  if (--users > 0) return;
  SetConsoleCtrlHandler(on_console_event, FALSE);
  for (int i = 0; i < kSignalCount; ++i) {
    if (installed[i]) std::signal(kSignals[i], previous[i]);
    installed[i] = false;
  }
}

}  // namespace

void InterruptCut::arm(const AppendFile& file, uint64_t length) {
  disarm();
  HANDLE thread = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                  &thread, THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE,
                  0);
  AcquireSRWLockExclusive(&cut_lock);
  cut_handle = reinterpret_cast<HANDLE>(file.handle_);
  cut_length = static_cast<LONGLONG>(length);
  writer_thread = thread;
  writer_thread_id = GetCurrentThreadId();
  ReleaseSRWLockExclusive(&cut_lock);
  take_interrupts();
  armed_ = true;
}

void InterruptCut::disarm() {
  if (!armed_) return;
  AcquireSRWLockExclusive(&cut_lock);
  cut_handle = nullptr;
  cut_length = 0;
  HANDLE thread = writer_thread;
  writer_thread = nullptr;
  writer_thread_id = 0;
  ReleaseSRWLockExclusive(&cut_lock);
  if (thread != nullptr) CloseHandle(thread);
  give_back_interrupts();
  armed_ = false;
}

void ignore_write_signals() {}

void InterruptRemoval::change_listed(
    const std::function<void(std::vector<std::string>& listed)>& change) {
  // The handlers go in before a file can be listed, and out only after the
  // list is empty.
  take_interrupts();
  AcquireSRWLockExclusive(&cut_lock);
  change(listed);
  const bool any = !listed.empty();
  ReleaseSRWLockExclusive(&cut_lock);
  if (any && !list_uses) {
    list_uses = true;  // keeps the use just taken
    return;
  }
  if (!any && list_uses) {
    list_uses = false;
    give_back_interrupts();
  }
  give_back_interrupts();
}

InterruptHold::InterruptHold() {
  take_interrupts();
  for (int i = 0; i < kSignalCount; ++i) signal_held[i] = 0;
  InterlockedExchange(&console_event_held, 0);
  ResetEvent(hold_over);
  InterlockedExchange(&holding, 1);
}

InterruptHold::~InterruptHold() {
  InterlockedExchange(&holding, 0);
  bool came[kSignalCount];
  for (int i = 0; i < kSignalCount; ++i) came[i] = signal_held[i] != 0;
  const bool event_came = InterlockedExchange(&console_event_held, 0) != 0;
  // A console event's thread that waited goes on now and ends the process.
  SetEvent(hold_over);
  if (event_came) end_by_console_event();
  give_back_interrupts();
  // The signals that came go to whoever has them now: an armed cut, or what
  // the process had before.
  for (int i = 0; i < kSignalCount; ++i) {
    if (came[i]) std::raise(kSignals[i]);
  }
}

}  // namespace rendo
