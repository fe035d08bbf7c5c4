// Telling when the wall clock stepped over every time an alarm text matches.
#include "driver/alarm_step.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/time_units.h"

namespace velm {
namespace {

constexpr std::int64_t kS = kNsPerSecond;
constexpr std::int64_t kH = 3600 * kS;

TEST(AlarmStep, TableOfWays) {
  struct Case {
    const char* alarm;
    const char* from;
    const char* to;
    std::int64_t elapsed_ns;  // on the monotonic clock
    bool passes_over;
  };
  const Case cases[] = {
      {"07:30", "07:29:59", "07:31:00", 1 * kS, true},   // a step across the minute
      {"07:30", "07:00:00", "08:00:00", 1 * kS, true},   // an hour forward
      {"07:30", "07:29:59", "07:30:00", 1 * kS, false},  // the normal turn into the minute
      {"07:30", "07:29:20", "07:30:20", 1 * kS, false},  // a step into it: the alarm test sees it
      {"07:30", "07:30:10", "07:45:00", 1 * kS, false},  // from inside it: it was seen
      {"07:30", "07:30:55", "07:31:02", 6600 * kS / 1000, false},  // the alarm's own long pass
      {"07:30", "07:29:58", "07:30:05", 6600 * kS / 1000, false},
      {"07:30", "07:31:00", "07:31:01", 1 * kS, false},  // after it
      {"07:30", "07:31:00", "07:29:00", 1 * kS, false},  // back over it
      {"07:30", "08:00:00", "07:00:00", 1 * kS, false},  // back an hour, not 23 h forward
      {"07:30", "07:29:59", "07:31:00", 61 * kS, true},  // a minute with the program frozen
      {"00:05", "23:50:00", "00:10:00", 1 * kS, true},   // forward across midnight
      {"23:55", "23:50:00", "00:10:00", 1 * kS, true},
      {"12:00", "23:50:00", "00:10:00", 1 * kS, false},
      {"07:30", "22:00:00", "09:00:00", 1 * kS, true},   // a night's suspend, 11 h
      {"07:30", "19:00:00", "08:00:00", 1 * kS, false},  // +13 h reads as -11 h ...
      {"07:30", "19:00:00", "08:00:00", 13 * kH, true},  // ... unless 13 h passed
      {"07:30", "07:29:00", "07:29:00", 24 * kH, true},  // a whole day
      {"07:30", "07:29:00", "07:29:00", 1 * kS, false},
      {"07:3", "07:29:59", "07:40:00", 1 * kS, true},  // shorter texts: ten minutes
      {"07:3", "07:29:59", "07:39:59", 1 * kS, false},
      {"07", "06:59:00", "08:00:00", 1 * kS, true},  // an hour
      {"0", "23:00:00", "10:00:00", 1 * kS, true},   // ten hours from midnight
      {"0", "23:00:00", "09:00:00", 1 * kS, false},
      {"7:30", "07:00:00", "08:00:00", 1 * kS, false},  // never matches
      {"QUIT ", "00:00:00", "12:00:00", 1 * kS, false},
      {"24:00", "23:59:59", "00:00:01", 1 * kS, false},  // 24:00:00 is no second of the day
      {"00:00", "24:00:00", "00:05:00", 1 * kS, true},   // 24:00:00 is taken as midnight
      {"00:00", "23:59:59", "24:00:00", 1 * kS, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlarmStepWatch(c.alarm).PassesOver(c.from, c.to, c.elapsed_ns), c.passes_over)
        << c.alarm << ": " << c.from << " -> " << c.to << " in " << c.elapsed_ns / kS << " s";
  }
}

TEST(AlarmStep, EachReadingGoesOnFromThePreviousOne) {
  AlarmStepWatch watch("07:30");
  EXPECT_FALSE(watch.Observe("07:45:00", 0));  // a start after the alarm time
  EXPECT_FALSE(watch.Observe("07:29:00", 1 * kS));
  EXPECT_TRUE(watch.Observe("07:40:00", 2 * kS));
  EXPECT_FALSE(watch.Observe("07:40:01", 3 * kS));  // once
}

}  // namespace
}  // namespace velm
