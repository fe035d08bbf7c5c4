// The desktop platform's decisions on sleeping and pumping.
#include "platform/desktop/window/wait_policy.h"

#include <gtest/gtest.h>

#include "support/time_units.h"

namespace velm {
namespace {

using test::kMs;

using Kind = WaitPolicy::SleepKind;
using Pump = WaitPolicy::Pump;

TEST(WaitPolicy, AWatchedDisplaySleepsTheWholeWaitAtOnce) {
  const WaitPolicy policy(true);
  for (std::int64_t remaining : {std::int64_t{1}, 3 * kMs, 999 * kMs, 1'500 * kMs}) {
    EXPECT_EQ(policy.NextSleep(remaining), (WaitPolicy::Sleep{Kind::kWatchDisplay, remaining}));
  }
}

TEST(WaitPolicy, OtherwiseTheWindowsWaitInSlicesAndAPreciseLastStretch) {
  struct Case {
    std::int64_t remaining;
    WaitPolicy::Sleep sleep;
  };
  const WaitPolicy policy(false);
  for (const Case& c : {
           Case{500 * kMs, {Kind::kWindowWait, 10 * kMs}},
           Case{12 * kMs + 500'000, {Kind::kWindowWait, 10 * kMs}},
           Case{7 * kMs + 500'000, {Kind::kWindowWait, 5 * kMs}},  // whole ms, 2 ms short
           Case{3 * kMs, {Kind::kWindowWait, 1 * kMs}},
           Case{2 * kMs + 999'999, {Kind::kPreciseSleep, 2 * kMs + 999'999}},
           Case{1, {Kind::kPreciseSleep, 1}},
       }) {
    EXPECT_EQ(policy.NextSleep(c.remaining), c.sleep) << c.remaining;
  }
}

TEST(WaitPolicy, PumpsAfterAPresentOrAWakeAndNotAfterAQuietSleep) {
  WaitPolicy policy(true);
  EXPECT_EQ(policy.NextPump(), Pump::kNow);  // whatever came before the window was watched
  EXPECT_EQ(policy.NextPump(), Pump::kIfInputWaits);
  policy.Watched(false);
  EXPECT_EQ(policy.NextPump(), Pump::kSkip);
  EXPECT_EQ(policy.NextPump(), Pump::kIfInputWaits);  // a skip lasts for one pump
  policy.Watched(true);
  EXPECT_EQ(policy.NextPump(), Pump::kIfInputWaits);
  policy.Watched(false);
  policy.Presented();  // a present after the quiet sleep may have read events
  EXPECT_EQ(policy.NextPump(), Pump::kNow);
  EXPECT_EQ(policy.NextPump(), Pump::kIfInputWaits);
}

TEST(WaitPolicy, WithoutAWatchedDisplayEveryPumpPumps) {
  WaitPolicy policy(true);
  policy.NextPump();
  policy.StopWatching();
  policy.Watched(false);
  EXPECT_EQ(policy.NextPump(), Pump::kNow);
  EXPECT_EQ(policy.NextSleep(50 * kMs).kind, Kind::kWindowWait);
}

TEST(WaitPolicy, TheClockNoticeRestsAfterASetSoThatASteppingClockWakesOnceInTheRest) {
  WaitPolicy policy(true);
  EXPECT_TRUE(policy.WatchesClockSet(0));
  EXPECT_TRUE(policy.WatchesClockSet(-5 * kMs));  // the monotonic clock may start anywhere
  policy.ClockWasSet(1'000 * kMs);
  for (std::int64_t at :
       {1'000 * kMs, 1'100 * kMs, 1'000 * kMs + WaitPolicy::kClockSetRestNs - 1}) {
    EXPECT_FALSE(policy.WatchesClockSet(at)) << at;
  }
  EXPECT_TRUE(policy.WatchesClockSet(1'000 * kMs + WaitPolicy::kClockSetRestNs));
  // A set seen after the rest starts a rest of its own.
  policy.ClockWasSet(20'000 * kMs);
  EXPECT_FALSE(policy.WatchesClockSet(25'000 * kMs));
}

}  // namespace
}  // namespace velm
