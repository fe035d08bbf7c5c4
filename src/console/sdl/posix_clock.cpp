// clock_gettime, localtime_r and clock_nanosleep behind the platform's clocks.
#include "console/sdl/posix_clock.h"

#include <cerrno>

#include "console/time_of_day.h"
#include "console/tone_queue.h"

namespace velm {

namespace {

std::int64_t ReadNs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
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
  const std::int64_t at = origin_ns_ + deadline_ns;
  timespec ts{};
  ts.tv_sec = static_cast<std::time_t>(at / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(at % kNsPerSecond);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace velm
