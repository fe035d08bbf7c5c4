// Steps of the wall clock (suspend, NTP, time-zone and daylight-saving
// changes) on the virtual platform: the readouts follow the new time at the
// next turn of the seconds, and an alarm minute that a step lands in sounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/time_of_day.h"
#include "console/tone_queue.h"
#include "support/heard.h"
#include "support/screen_text.h"
#include "support/virtual_run.h"

namespace velm {
namespace {

using test::CellsShow;
using test::Heard;
using test::VirtualRun;

constexpr std::int64_t kMs = 1'000'000;

TEST(ClockStep, TheReadoutFollowsEachStep) {
  struct Case {
    const char* start;
    const char* offset;
    const char* shown;  // the 24-hour readout 1.1 s after the step
  };
  // Each run steps 5 s after its start, 0.1 s after a turn of the seconds;
  // a whole-hour step keeps the seconds digits, so the readout changes at
  // the next turn.
  for (const Case c : {Case{"10:00:00.60", "+3600", "11:00:07"},     // forward an hour
                       {"11:30:00.60", "-3600", "10:30:07"},       // back an hour
                       {"22:00:00.60", "+28800", "06:00:07"},      // a night's suspend
                       {"01:59:55.60", "+3600", "03:00:02"},       // spring forward
                       {"02:59:55.60", "-3600", "02:00:02"},       // fall back
                       {"12:00:00.60", "+0.5", "12:00:07"},        // NTP nudge over a turn
                       {"12:00:00.60", "-86399", "12:00:08"}}) {   // back a day less a second
    const RecordResult r =
        VirtualRun().Start(c.start).Step("+5", c.offset).Snap("+6.1").Until("+7").Run();
    ASSERT_TRUE(r.snapshots[0].has_value()) << c.start;
    EXPECT_TRUE(CellsShow(*r.snapshots[0], 4, 36, c.shown, 5)) << c.start << " " << c.offset;
    EXPECT_EQ(r.ending, RecordEnding::kStopped);
  }
}

// When each alarm of a run begins, on the time of day before any step.
std::vector<std::int64_t> AlarmStarts(const Heard& heard) {
  std::vector<std::int64_t> at;
  for (std::size_t i : heard.Alarms()) at.push_back(heard.At(i));
  return at;
}

TEST(ClockStep, AnAlarmMinuteThatAStepLandsInSounds) {
  const Heard heard(VirtualRun().Start("07:00:00.60").Step("+5", "+1800").Until("+12").Tail("07:30"));
  const auto alarms = AlarmStarts(heard);
  ASSERT_FALSE(alarms.empty());
  // The step lands at 07:30:05.60, which reads 07:30:06 as 07:00:05.60 did:
  // the seconds digits stay, so the pass and the alarm begin at the next turn.
  EXPECT_EQ(TimeTextAt(alarms[0] + 1800LL * 1'000'000'000), "07:30:07");
}

TEST(ClockStep, AStepBackOverTheAlarmMinuteSoundsItAgain) {
  // As the clocks going back would: the program compares the local time.
  const VirtualRun run =
      VirtualRun().Start("07:29:58.00").Step("+70", "-90").Until("+150").Tail("07:30 quiet");
  const Heard heard(run);
  const auto alarms = AlarmStarts(heard);
  ASSERT_GE(alarms.size(), 2u);
  // The first run of alarms from 07:30:00; after the step back to 07:29:38
  // the minute comes round again about 22 s later.
  EXPECT_EQ(TimeTextAt(alarms.front()), "07:30:00");
  const std::int64_t again_ns = 70'000 * kMs + 22'000 * kMs;
  bool sounded_again = false;
  for (std::int64_t a : alarms) {
    const std::int64_t since_start = a - run.Options().start_ns_of_day;
    if (since_start > again_ns - 2'000 * kMs && since_start < again_ns + 8'000 * kMs) sounded_again = true;
  }
  EXPECT_TRUE(sounded_again);
}

}  // namespace
}  // namespace velm
