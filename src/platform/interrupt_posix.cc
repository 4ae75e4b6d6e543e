// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP, caught by sigaction and
// held by the signal mask.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/interrupt.h"

namespace rendo {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];

// All the handler reads: the file to cut and its length before the block,
// and the files to remove. They change only with the interrupts blocked on
// the one thread the program runs on by then, so the handler never sees
// them half made.
int cut_fd = -1;
off_t cut_length = 0;
std::vector<std::string> listed;

// What each interrupt did before the handler went in; `installed` is false
// for one the process ignored, which keeps being ignored.
bool handlers_in = false;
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

// The interrupts wait while one lives.
class Blocked {
 public:
  Blocked() {
    const sigset_t set = interrupt_set();
    (void)::pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~Blocked() { (void)::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t before_;
};

// Only async-signal-safe calls. The other interrupts are blocked while it
// runs; the one it raises again is delivered, with its default action,
// when it returns.
extern "C" void cut_and_end(int sig) {
  if (cut_fd >= 0) {
    // Nothing is left to do when these fail: the process ends either way.
    [[maybe_unused]] const int cut = ::ftruncate(cut_fd, cut_length);
    [[maybe_unused]] const int synced = ::fsync(cut_fd);
  }
  for (const std::string& path : listed) (void)::unlink(path.c_str());
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  (void)::sigaction(sig, &fallback, nullptr);
  (void)::raise(sig);
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Puts the handler in while there is a file to cut or to remove, and gives
// the interrupts back when there is none; with them blocked.
void update_handlers() {
  const bool wanted = cut_fd >= 0 || !listed.empty();
  if (wanted == handlers_in) return;
  if (wanted) {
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
  } else {
    for (int i = 0; i < kInterruptCount; ++i) {
      if (installed[i]) {
        (void)::sigaction(kInterrupts[i], &previous[i], nullptr);
      }
      installed[i] = false;
    }
  }
  handlers_in = wanted;
}

}  // namespace

void InterruptCut::arm(const AppendFile& file, uint64_t length) {
  disarm();
  Blocked blocked;
  cut_fd = static_cast<int>(file.handle_);
  cut_length = static_cast<off_t>(length);
  update_handlers();
  armed_ = true;
}

void InterruptCut::disarm() {
  if (!armed_) return;
  Blocked blocked;
  cut_fd = -1;
  cut_length = 0;
  update_handlers();
  armed_ = false;
}

void ignore_write_signals() {
  (void)::signal(SIGPIPE, SIG_IGN);
  (void)::signal(SIGXFSZ, SIG_IGN);
}

void InterruptRemoval::change_listed(
    const std::function<void(std::vector<std::string>& listed)>& change) {
  Blocked blocked;
  change(listed);
  update_handlers();
}

InterruptHold::InterruptHold() {
  const sigset_t set = interrupt_set();
  (void)::pthread_sigmask(SIG_BLOCK, &set, &held_previous);
}

InterruptHold::~InterruptHold() {
  (void)::pthread_sigmask(SIG_SETMASK, &held_previous, nullptr);
}

}  // namespace rendo
