// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP, caught by sigaction and
// held by the signal mask.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace rendo {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// All the handler reads: the file to cut and its length before the block.
// Both are set before the handler is installed and cleared only after it is
// removed, all on the one thread the program runs on by then, so the
// handler never sees them half made.
int cut_fd = -1;
off_t cut_length = 0;

// What each interrupt did before arm(); `installed` is false for one the
// process ignored, which keeps being ignored.
struct sigaction previous[kInterruptCount];
bool installed[kInterruptCount];

// The mask an InterruptHold puts back.
sigset_t held_previous;

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kInterrupts) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls. The other interrupts are blocked while it
// runs; the one it raises again is delivered, with its default action,
// when it returns.
extern "C" void cut_and_end(int sig) {
  if (cut_fd >= 0) {
    // Nothing is left to do when these fail: the process ends either way.
    [[maybe_unused]] const int cut = ::ftruncate(cut_fd, cut_length);
    [[maybe_unused]] const int synced = ::fsync(cut_fd);
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  (void)::sigaction(sig, &fallback, nullptr);
  (void)::raise(sig);
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void InterruptCut::arm(const AppendFile& file, uint64_t length) {
  disarm();
  cut_fd = static_cast<int>(file.handle_);
  cut_length = static_cast<off_t>(length);
  struct sigaction action = {};
  action.sa_handler = cut_and_end;
  action.sa_mask = interrupt_set();
  for (int i = 0; i < kInterruptCount; ++i) {
    installed[i] = false;
    struct sigaction old;
    if (::sigaction(kInterrupts[i], nullptr, &old) != 0 || ignored(old)) {
      continue;
    }
    installed[i] = ::sigaction(kInterrupts[i], &action, &previous[i]) == 0;
  }
  armed_ = true;
}

void InterruptCut::disarm() {
  if (!armed_) return;
  for (int i = 0; i < kInterruptCount; ++i) {
    if (installed[i]) (void)::sigaction(kInterrupts[i], &previous[i], nullptr);
    installed[i] = false;
  }
  cut_fd = -1;
  cut_length = 0;
  armed_ = false;
}

void ignore_write_signals() {
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
}

InterruptHold::InterruptHold() {
  const sigset_t set = interrupt_set();
  (void)::pthread_sigmask(SIG_BLOCK, &set, &held_previous);
}

InterruptHold::~InterruptHold() {
  (void)::pthread_sigmask(SIG_SETMASK, &held_previous, nullptr);
}

}  // namespace rendo
