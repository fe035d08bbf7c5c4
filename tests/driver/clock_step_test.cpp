// Steps of the wall clock (suspend, NTP, time-zone and daylight-saving
// changes) on the virtual platform: the readouts follow the new time at the
// next turn of the seconds, an alarm minute that a step lands in sounds (with
// the readouts of the time it sounds at), and one that a step jumps over
// sounds once when the step is seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/time_units.h"
#include "console/sound/tone_queue.h"
#include "console/time_of_day.h"
#include "support/heard.h"
#include "support/screen_text.h"
#include "support/time_units.h"
#include "support/virtual_run.h"

namespace velm {
namespace {

using test::kMs;
using test::kSec;

using test::CellsShow;
using test::Heard;
using test::VirtualRun;

TEST(ClockStep, TheReadoutFollowsEachStep) {
  struct Case {
    const char* start;
    const char* offset;
    const char* shown;  // the 24-hour readout 1.1 s after the step
  };
  // Each run steps 5 s after its start, 0.1 s after a turn of the seconds;
  // a whole-hour step keeps the seconds digits, so the readout changes at
  // the next turn.
  for (const Case c : {Case{"10:00:00.60", "+3600", "11:00:07"},  // forward an hour
                       {"11:30:00.60", "-3600", "10:30:07"},      // back an hour
                       {"22:00:00.60", "+28800", "06:00:07"},     // a night's suspend
                       {"01:59:55.60", "+3600", "03:00:02"},      // spring forward
                       {"02:59:55.60", "-3600", "02:00:02"},      // fall back
                       {"12:00:00.60", "+0.5", "12:00:07"},       // NTP nudge over a turn
                       {"12:00:00.60", "-86399", "12:00:08"}}) {  // back a day less a second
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

TEST(ClockStep, TheAlarmThatAStepBringsShowsTheTimeItSoundsAt) {
  struct Case {
    const char* what;
    const char* start;
    double step_at;  // seconds from the start; < 0: no step
    const char* offset;
    const char* twelve;       // the readouts 3 s into the first alarm, row 2 ...
    const char* twenty_four;  // ... and row 4
  };
  // The steps land 0.6 s into a second (the seconds digits stay) and the
  // pass that sees one begins at the next turn, where the alarm begins.
  const Case cases[] = {
      // 07:29:20.60 -> 07:30:20.60: not the pass's 07:29:21 but 07:30:22.
      {"forward into the minute", "07:29:00.60", 20, "+60", "7:30:22am", "07:30:22"},
      // 07:32:20.60 -> 07:30:20.60.
      {"back into the minute", "07:32:00.60", 20, "-120", "7:30:22am", "07:30:22"},
      // The minute as it comes: the pass read 07:29:59 a second before, and
      // its readouts stay through the alarm.
      {"no step", "07:29:50.60", -1, "", "7:29:59am", "07:29:59"},
  };
  for (const Case& c : cases) {
    VirtualRun run = VirtualRun().Start(c.start).Until("+60").Tail("07:30");
    if (c.step_at >= 0) run.Step("+" + std::to_string(c.step_at), c.offset);
    const Heard heard(run);
    const auto alarms = AlarmStarts(heard);
    ASSERT_FALSE(alarms.empty()) << c.what;
    const double into_alarm_s =
        static_cast<double>(alarms.front() - run.Options().start_ns_of_day) / 1e9 + 3.0;
    const RecordResult r = run.Snap("+" + std::to_string(into_alarm_s)).Run();
    ASSERT_TRUE(r.snapshots.back().has_value()) << c.what;
    EXPECT_TRUE(CellsShow(*r.snapshots.back(), 2, 36, c.twelve, 12)) << c.what;
    EXPECT_TRUE(CellsShow(*r.snapshots.back(), 4, 36, c.twenty_four, 12)) << c.what;
  }
}

TEST(ClockStep, AnAlarmMinuteThatAStepLandsInSounds) {
  const Heard heard(
      VirtualRun().Start("07:00:00.60").Step("+5", "+1800").Until("+12").Tail("07:30"));
  const auto alarms = AlarmStarts(heard);
  ASSERT_FALSE(alarms.empty());
  // The step lands at 07:30:05.60, which reads 07:30:06 as 07:00:05.60 did:
  // the seconds digits stay, so the pass and the alarm begin at the next turn.
  EXPECT_EQ(TimeTextAt(alarms[0] + 1800 * kSec), "07:30:07");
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
    if (since_start > again_ns - 2'000 * kMs && since_start < again_ns + 8'000 * kMs)
      sounded_again = true;
  }
  EXPECT_TRUE(sounded_again);
}

TEST(ClockStep, AStepOverTheAlarmTimeSoundsItOnceWhenSeen) {
  struct Case {
    const char* what;
    const char* start;
    const char* tail;
    double step_at;  // seconds from the start; < 0: no step
    double offset;   // seconds
    const char* until;
    std::size_t alarms;  // how many alarms begin
    const char* first;   // the wall clock's time text when the first begins
    const char* last;    // ... and the last
    bool ends;           // the program ends by itself (QUIT)
  };
  // The start-up show takes about 1.3 s. The seconds turn at the half second
  // and the steps come 0.1 s after a turn, so a step that lands 0.6 s into a
  // second keeps the seconds digits (07:29:20.60 and 07:31:20.60 both read
  // ..:21), and the pass that sees it begins at the next turn.
  const Case cases[] = {
      // 07:29:20.60 -> 07:31:20.60: one alarm at the next turn, none after.
      {"across the minute", "07:29:00.60", "07:30", 20, 120, "+60", 1, "07:31:22", "07:31:22",
       false},
      {"across, with QUIT", "07:29:00.60", "07:30 QUIT", 20, 120, "+60", 1, "07:31:22", "07:31:22",
       true},
      // 07:29:20.60 -> 07:30:20.60: the alarm test sees the minute itself, and
      // the alarm sounds back to back until it is over.
      {"into the minute", "07:29:00.60", "07:30", 20, 60, "+90", 6, "07:30:22", "07:30:5", false},
      // The alarm sounds at 07:30:00 (its pass takes 6.6 s); 07:30:05.60 ->
      // 07:32:05.60 during it: the minute was seen, so nothing more.
      {"from inside it to after it", "07:29:50.60", "07:30", 15, 120, "+60", 1, "07:30:00",
       "07:30:00", false},
      // 08:00:15.60 -> 07:00:15.60: an hour back, not 23 h forward over 07:30.
      {"back an hour", "08:00:00.60", "07:30", 15, -3600, "+60", 0, "", "", false},
      // 07:31:15.60 -> 07:29:15.60; the run stops before the minute comes again.
      {"back over the minute", "07:31:00.60", "07:30", 15, -120, "+40", 0, "", "", false},
      {"a start after it", "07:31:00.60", "07:30", -1, 0, "+60", 0, "", "", false},
      // Started in the minute, but the start-up show outlasts it: as before.
      {"a start late in it", "07:30:59.20", "07:30", -1, 0, "+60", 0, "", "", false},
      // Seen at the first pass, after the start-up show.
      {"during the start-up show", "07:29:55.60", "07:30", 0.5, 120, "+30", 1,
       "07:31:", "07:31:", false},
      // 23:50:10.60 -> 00:10:10.60, a suspend across midnight.
      {"forward across midnight", "23:49:50.60", "00:05", 20, 1200, "+60", 1, "00:10:12",
       "00:10:12", false},
      {"forward across midnight, QUIT", "23:49:50.60", "00:05 QUIT", 20, 1200, "+60", 1, "00:10:12",
       "00:10:12", true},
      // The minute as it comes: ten alarms of 6.6 s from 07:30:00 on, the last
      // at 07:30:59; the long passes are no steps and nothing sounds after.
      {"no step", "07:29:50.60", "07:30", -1, 0, "+90", 10, "07:30:00", "07:30:59", false},
  };
  for (const Case& c : cases) {
    VirtualRun run = VirtualRun().Start(c.start).Until(c.until).Tail(c.tail);
    if (c.step_at >= 0)
      run.Step("+" + std::to_string(c.step_at),
               (c.offset >= 0 ? "+" : "") + std::to_string(c.offset));
    const Heard heard(run);
    std::vector<std::string> shown;  // the wall clock when each alarm begins
    for (std::int64_t at : AlarmStarts(heard)) {
      const std::int64_t since_start = at - run.Options().start_ns_of_day;
      const bool stepped =
          c.step_at >= 0 && since_start >= static_cast<std::int64_t>(c.step_at * kSec);
      shown.push_back(
          TimeTextAt((at + (stepped ? static_cast<std::int64_t>(c.offset * kSec) : 0) + kNsPerDay) %
                     kNsPerDay));
    }
    EXPECT_EQ(shown.size(), c.alarms)
        << c.what << (shown.empty() ? "" : ": first at " + shown.front());
    if (!shown.empty() && shown.size() == c.alarms) {
      EXPECT_TRUE(shown.front().starts_with(c.first)) << c.what << ": first at " << shown.front();
      EXPECT_TRUE(shown.back().starts_with(c.last)) << c.what << ": last at " << shown.back();
    }
    EXPECT_EQ(heard.result().ending, c.ends ? RecordEnding::kEnded : RecordEnding::kStopped)
        << c.what;
  }
}

}  // namespace
}  // namespace velm
