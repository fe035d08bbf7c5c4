// Which of the alarm's passes begins an alarm. The main loop sounds the
// alarm in pass after pass, back to back through the alarm's minute (each
// pass takes the alarm's 6.6 s); the person is to be told once for all of
// them. A call that comes more than kGapNs after the
// one before begins a new alarm: passes of one alarm never lie that far
// apart, and two alarms always do (the times that match an alarm text form
// one stretch of the day).
#pragma once

#include <cstdint>
#include <optional>

namespace velm {

class AlarmEpisode {
 public:
  static constexpr std::int64_t kGapNs = 15'000'000'000;

  // For a call at monotonic time `now_ns`: true when it begins an alarm.
  bool Begins(std::int64_t now_ns) {
    const bool begins = !last_ns_ || now_ns - *last_ns_ > kGapNs;
    last_ns_ = now_ns;
    return begins;
  }

 private:
  std::optional<std::int64_t> last_ns_;
};

}  // namespace velm
