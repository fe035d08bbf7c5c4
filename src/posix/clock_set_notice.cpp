// timerfd_create and timerfd_settime behind ClockSetNotice.
#include "posix/clock_set_notice.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace velm {

namespace {

// The timer's deadline: far enough ahead never to fire in a run.
constexpr std::time_t kYearsAheadS = 10LL * 365 * 24 * 3600;
// Firings without a set before the timer is given up.
constexpr int kMaxFiringsWithoutSet = 3;

}  // namespace

ClockSetNotice::ClockSetNotice() {
  fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ >= 0) Arm();
}

ClockSetNotice::~ClockSetNotice() {
  if (fd_ >= 0) ::close(fd_);
}

void ClockSetNotice::Arm() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  itimerspec spec{};
  spec.it_value.tv_sec = now.tv_sec + kYearsAheadS;
  if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool ClockSetNotice::Take() {
  if (fd_ < 0) return false;
  std::uint64_t expirations = 0;
  const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
  if (got < 0 && errno == ECANCELED) {
    Arm();
    return true;
  }
  if (got < 0 && errno == EAGAIN) return false;
  // It fired, or the read failed otherwise: not a set.
  if (++fired_without_set_ >= kMaxFiringsWithoutSet) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  Arm();
  return false;
}

}  // namespace velm
