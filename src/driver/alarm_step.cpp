// Whether the way from one reading of the time of day to the next passed over
// the alarm's times, taken as the nearest to what the monotonic clock says.
#include "driver/alarm_step.h"

#include <algorithm>
#include <utility>

#include "base/mul_div.h"
#include "base/text.h"
#include "base/time_units.h"
#include "console/time_of_day.h"

namespace velm {
namespace {

std::int64_t Modulo(std::int64_t a, std::int64_t m) { return ((a % m) + m) % m; }

// The second of the day that an "hh:mm:ss" text names, midnight for 24:00:00.
std::int64_t SecondOfDay(std::string_view t) {
  const auto two = [&t](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  return Modulo(two(0) * 3600 + two(3) * 60 + two(6), kSecondsPerDay);
}

}  // namespace

AlarmStepWatch::AlarmStepWatch(std::string alarm_text) : alarm_text_(std::move(alarm_text)) {
  const std::size_t n = alarm_text_.size();
  const auto prefix = [n](std::int32_t s) { return FirstChars(TimeTextAt(s * kNsPerSecond), n); };
  // The first second of the day whose prefix is not below `limit` (or, with
  // `or_equal`, above it): the prefixes of the day's seconds are sorted.
  const auto partition_point = [&](bool or_equal) {
    std::int32_t low = 0;
    auto high = static_cast<std::int32_t>(kSecondsPerDay);
    while (low < high) {
      const std::int32_t mid = low + (high - low) / 2;
      const std::string p = prefix(mid);
      if (or_equal ? p <= alarm_text_ : p < alarm_text_) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low;
  };
  first_ = partition_point(false);
  last_ = partition_point(true) - 1;
}

bool AlarmStepWatch::Matches(std::string_view time_text) const {
  return FirstChars(time_text, alarm_text_.size()) == alarm_text_;
}

bool AlarmStepWatch::PassesOver(std::string_view from, std::string_view to,
                                std::int64_t elapsed_ns) const {
  if (first_ > last_ || Matches(from) || Matches(to)) return false;
  const std::int64_t f = SecondOfDay(from);
  const std::int64_t d = Modulo(SecondOfDay(to) - f, kSecondsPerDay);
  // The advance d + whole days that lies nearest to the elapsed time.
  const std::int64_t days =
      FloorMulDiv(elapsed_ns - (d - kSecondsPerDay / 2) * kNsPerSecond, 1, kNsPerDay);
  const std::int64_t between = d + days * kSecondsPerDay - 1;  // seconds strictly between
  if (between <= 0) return false;
  if (between >= kSecondsPerDay) return true;
  const std::int64_t start = Modulo(f + 1, kSecondsPerDay);
  return Modulo(first_ - start, kSecondsPerDay) < between ||
         Modulo(start - first_, kSecondsPerDay) <= last_ - first_;
}

bool AlarmStepWatch::Observe(std::string_view time_text, std::int64_t monotonic_ns) {
  const bool passed = previous_ && PassesOver(previous_->time_text, time_text,
                                              monotonic_ns - previous_->monotonic_ns);
  previous_ = Reading{std::string(time_text), monotonic_ns};
  return passed;
}

}  // namespace velm
