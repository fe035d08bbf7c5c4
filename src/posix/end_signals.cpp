// Blocking the ending signals, taking them with sigtimedwait and watching
// them through a signalfd.
#include "posix/end_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace velm {

std::vector<int> RequestSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

std::vector<int> TerminatingSignals() {
  std::vector<int> signals = RequestSignals();
  signals.insert(signals.end(), {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                                 SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT});
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

std::string SignalName(int signal_number) {
  if (const char* name = sigabbrev_np(signal_number); name != nullptr) return name;
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
    return "RTMIN+" + std::to_string(signal_number - SIGRTMIN);
  }
  return std::to_string(signal_number);
}

EndSignals::EndSignals(const std::vector<int>& signals) {
  sigemptyset(&set_);
  for (int s : signals) {
    // A signal the program was started to ignore (nohup) stays ignored; a
    // blocked one would be kept pending instead.
    struct sigaction action {};
    if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set_, s);
  }
  pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
}

EndSignals::~EndSignals() {
  Arrived();
  if (fd_ >= 0) ::close(fd_);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool EndSignals::Arrived() {
  while (Take() != 0) {
  }
  return arrived_;
}

int EndSignals::Take() {
  const timespec no_wait{};
  const int taken = ::sigtimedwait(&set_, nullptr, &no_wait);
  if (taken <= 0) return 0;
  arrived_ = true;
  return taken;
}

bool EndSignals::Pending() const {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&set_, s) == 1 && sigismember(&pending, s) == 1) return true;
  }
  return false;
}

}  // namespace velm
