// Blocking the interrupting signals, watching them through a signalfd and
// taking them with sigtimedwait.
#include "interrupt_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace velm {

namespace {
constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP};
}

Interrupted::Interrupted(int signal_number)
    : std::runtime_error(std::string("interrupted by SIG") + sigabbrev_np(signal_number)),
      signal_number_(signal_number) {}

InterruptSignals::InterruptSignals() {
  sigemptyset(&set_);
  for (int s : kInterruptingSignals) {
    struct sigaction action {};
    if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set_, s);
  }
  sigprocmask(SIG_BLOCK, &set_, &previous_);
  fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
}

InterruptSignals::~InterruptSignals() {
  const timespec no_wait{};
  while (::sigtimedwait(&set_, nullptr, &no_wait) > 0) {
  }
  if (fd_ >= 0) ::close(fd_);
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void InterruptSignals::ThrowIfArrived() {
  const timespec no_wait{};
  const int taken = ::sigtimedwait(&set_, nullptr, &no_wait);
  if (taken > 0) throw Interrupted(taken);
}

}  // namespace velm
