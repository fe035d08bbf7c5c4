// The time of day's text from a reading of the wall clock, the moment it next
// turns, and the reading with hundredths that traces show.
#include "console/time_of_day.h"

#include <cstdio>

#include "base/time_units.h"

namespace velm {

namespace {
constexpr std::int64_t kHalfSecond = kNsPerSecond / 2;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

std::string TimeTextAt(std::int64_t ns_of_day) {
  if (ns_of_day < 0) ns_of_day = 0;
  const std::int64_t cs = ns_of_day / kNsPerCentisecond;
  std::int64_t seconds = cs / 100 + (cs % 100 >= 50 ? 1 : 0);
  const std::int64_t h = seconds / 3600;
  const std::int64_t m = seconds / 60 % 60;
  const std::int64_t s = seconds % 60;
  // Read on every turn of a waiting program's loop: digits by hand, and
  // short enough to need no allocation.
  std::string text = "00:00:00";
  auto put = [&text](std::size_t at, std::int64_t value) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  put(0, h % 100);
  put(3, m);
  put(6, s);
  return text;
}

std::int64_t NextTimeTextChange(std::int64_t ns_of_day) {
  // Changes happen at k seconds + one half.
  const std::int64_t k = FloorDiv(ns_of_day - kHalfSecond, kNsPerSecond) + 1;
  return k * kNsPerSecond + kHalfSecond;
}

std::string ClockWithHundredths(std::int64_t ns_of_day) {
  if (ns_of_day < 0) ns_of_day = 0;
  const std::int64_t cs = ns_of_day / kNsPerCentisecond;
  const std::int64_t seconds = cs / 100;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", static_cast<int>(seconds / 3600 % 100),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                static_cast<int>(cs % 100));
  return buf;
}

}  // namespace velm
