// The machine's clocks as the platform reports them: the local time of day
// from the wall clock and a monotonic clock counting from the moment this
// object was made.
#pragma once

#include <cstdint>
#include <ctime>

namespace velm {

class PosixClock {
 public:
  PosixClock();

  // Nanoseconds since local midnight: CLOCK_REALTIME in the local time zone
  // (which is looked up again when the second changes, so a change of zone
  // shows), below 24 h even in a leap second.
  std::int64_t LocalTimeOfDayNs();

  // CLOCK_MONOTONIC minus its value at construction. Safe from any thread.
  [[nodiscard]] std::int64_t MonotonicNs() const;

  // Sleeps until MonotonicNs() reaches `deadline_ns`, precisely (no event
  // wakes it).
  void SleepUntil(std::int64_t deadline_ns) const;

 private:
  std::int64_t origin_ns_;
  std::time_t zone_checked_at_ = -1;
};

}  // namespace velm
