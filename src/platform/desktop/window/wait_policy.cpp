// The wait policy's decisions: how long each sleep is, and whether a pump
// may be skipped.
#include "platform/desktop/window/wait_policy.h"

#include <algorithm>
#include <utility>

#include "base/time_units.h"

namespace velm {

namespace {

// The last stretch before a deadline that the window's whole-millisecond
// wait would overshoot is slept precisely.
constexpr std::int64_t kPreciseSleepNs = 2 * kNsPerMillisecond;

// The window's event wait cannot watch the signals: slices this long let one
// be seen soon.
constexpr std::int64_t kSliceNs = 10 * kNsPerMillisecond;

}  // namespace

WaitPolicy::Sleep WaitPolicy::NextSleep(std::int64_t remaining_ns) const {
  if (display_watched_) return {SleepKind::kWatchDisplay, remaining_ns};
  const std::int64_t coarse =
      (remaining_ns - kPreciseSleepNs) / kNsPerMillisecond * kNsPerMillisecond;
  if (coarse < kNsPerMillisecond) return {SleepKind::kPreciseSleep, remaining_ns};
  return {SleepKind::kWindowWait, std::min(coarse, kSliceNs)};
}

WaitPolicy::Pump WaitPolicy::NextPump() {
  const bool quiet = std::exchange(last_watch_timed_out_, false);
  if (!display_watched_ || std::exchange(pump_after_present_, false)) return Pump::kNow;
  return quiet ? Pump::kSkip : Pump::kIfInputWaits;
}

}  // namespace velm
