// clock_gettime, localtime_r and clock_nanosleep behind the platform's clocks.
#include "posix/posix_clock.h"

#include <cerrno>

#include "base/time_units.h"
#include "posix/posix_time.h"

namespace velm {

namespace {

std::int64_t ReadNs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return NsFromPosixTime(ts);
}

}  // namespace

PosixClock::PosixClock() : origin_ns_(ReadNs(CLOCK_MONOTONIC)) {}

std::int64_t PosixClock::LocalTimeOfDayNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != zone_checked_at_) {
    ::tzset();  // localtime_r alone keeps the zone it first read
    zone_checked_at_ = ts.tv_sec;
  }
  std::tm local{};
  if (::localtime_r(&ts.tv_sec, &local) == nullptr) return 0;
  const std::int64_t seconds =
      static_cast<std::int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t ns = seconds * kNsPerSecond + ts.tv_nsec;
  return ns < kNsPerDay ? ns : kNsPerDay - 1;
}

std::int64_t PosixClock::MonotonicNs() const { return ReadNs(CLOCK_MONOTONIC) - origin_ns_; }

void PosixClock::SleepUntil(std::int64_t deadline_ns) const {
  // Relative sleeps, each for what is left: an absolute deadline would do as
  // well on a plain system, but preloaded time fakers (libfaketime, used to
  // test clock steps) rewrite absolute deadlines even on the monotonic
  // clock into invalid ones, and a sleep that fails must not become a spin.
  for (;;) {
    const std::int64_t left = deadline_ns - MonotonicNs();
    if (left <= 0) return;
    const timespec ts = PosixTimeFromNs(left);
    const int failed = ::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
    if (failed != 0 && failed != EINTR && ::nanosleep(&ts, nullptr) != 0 && errno != EINTR) return;
  }
}

}  // namespace velm
