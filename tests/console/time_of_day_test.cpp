// The time-of-day text and the instants at which it turns.
#include "console/time_of_day.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/time_units.h"

namespace velm {
namespace {

using test::At;

TEST(TimeOfDay, HundredthsOfFiftyOrMoreAddASecond) {
  struct Case {
    std::int64_t ns;
    const char* text;
  };
  for (const Case c : {Case{At(10, 59, 59, 490), "10:59:59"},
                       {At(10, 59, 59, 500), "11:00:00"},
                       {At(10, 59, 59, 500) - 1, "10:59:59"},  // 49.999... hundredths
                       {At(0, 0, 0, 0), "00:00:00"},
                       {At(12, 34, 56, 780), "12:34:57"},
                       {At(23, 59, 59, 490), "23:59:59"},
                       {At(23, 59, 59, 500), "24:00:00"},
                       {At(23, 59, 59, 990), "24:00:00"}}) {
    EXPECT_EQ(TimeTextAt(c.ns), c.text);
  }
}

TEST(TimeOfDay, NextChangeIsTheNextHalfSecond) {
  EXPECT_EQ(NextTimeTextChange(At(8, 0, 0, 0)), At(8, 0, 0, 500));
  EXPECT_EQ(NextTimeTextChange(At(8, 0, 0, 500)), At(8, 0, 1, 500));
  EXPECT_EQ(NextTimeTextChange(At(8, 0, 0, 500) - 1), At(8, 0, 0, 500));
  EXPECT_EQ(NextTimeTextChange(At(8, 0, 0, 990)), At(8, 0, 1, 500));
  // The text really is unchanged up to the instant and changed at it.
  const std::int64_t t = At(9, 15, 30, 120);
  const std::int64_t next = NextTimeTextChange(t);
  EXPECT_EQ(TimeTextAt(next - 1), TimeTextAt(t));
  EXPECT_NE(TimeTextAt(next), TimeTextAt(t));
}

TEST(TimeOfDay, ClockWithHundredthsTruncates) {
  EXPECT_EQ(ClockWithHundredths(At(7, 30, 0, 990) + 9'999'999), "07:30:00.99");
  EXPECT_EQ(ClockWithHundredths(0), "00:00:00.00");
}

}  // namespace
}  // namespace velm
