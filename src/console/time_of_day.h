// The time of day as the console reports it: "hh:mm:ss", 24-hour, from a
// reading with hundredths, where hundredths of 50 or more add a second. The
// text thus turns at each half second of the wall clock; in a day's last
// half second it reads "24:00:00" (hours are not wrapped).
#pragma once

#include <cstdint>
#include <string>

#include "base/time_units.h"

namespace velm {

// `ns_of_day` is nanoseconds since local midnight; it is truncated to
// hundredths before rounding.
[[nodiscard]] std::string TimeTextAt(std::int64_t ns_of_day);

// The first instant after `ns_of_day` at which TimeTextAt can change: the
// next half second.
[[nodiscard]] std::int64_t NextTimeTextChange(std::int64_t ns_of_day);

// "HH:MM:SS.hh" of a time of day, hundredths truncated (for messages).
[[nodiscard]] std::string ClockWithHundredths(std::int64_t ns_of_day);

}  // namespace velm
