// Blocking the ending signals, taking them with sigtimedwait and watching
// them through a signalfd.
#include "posix/end_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <ctime>

namespace velm {

namespace {
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
}

EndSignals::EndSignals() {
  sigemptyset(&set_);
  for (int s : kEndingSignals) {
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
  for (int s : kEndingSignals) {
    if (sigismember(&set_, s) == 1 && sigismember(&pending, s) == 1) return true;
  }
  return false;
}

}  // namespace velm
