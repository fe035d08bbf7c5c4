// The sounds of whole runs on the virtual platform: when the hourly chime,
// the alarm and the ticks sound, read from the tone log against the
// simulated time of day.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/random.h"
#include "console/sound/tone_queue.h"
#include "support/heard.h"
#include "support/time_units.h"
#include "support/virtual_run.h"

namespace velm {
namespace {

using test::At;
using test::kMs;
using test::kSec;

using test::Heard;
using test::IsTick;
using test::VirtualRun;

// The seconds digits that the time of day shows at `ns`: the text turns at
// each half second.
int ShownSecond(std::int64_t ns) { return static_cast<int>((ns + kSec / 2) / kSec % 60); }

TEST(DriverSound, TheHourlyChimeFollowsTheTickOfSecondZeroAndNeverWhenQuiet) {
  const Heard heard(VirtualRun().Start("10:59:40").Until("11:00:20"));
  const std::vector<std::size_t> chimes = heard.Chimes();
  ASSERT_EQ(chimes.size(), 2u);  // the start-up chime and the hour's
  EXPECT_LT(heard.At(chimes[0]), At(10, 59, 50));
  const std::size_t hourly = chimes[1];
  // Right behind the 383 Hz tick of 11:00:00, which the clock shows from
  // 10:59:59.50.
  ASSERT_GT(hourly, 0u);
  const Tone& tick = heard.tones()[hourly - 1];
  EXPECT_EQ(tick.frequency, 383);
  EXPECT_EQ(tick.length, 3);
  EXPECT_GE(heard.At(hourly - 1), At(10, 59, 59, 500));
  EXPECT_LT(heard.At(hourly - 1), At(11, 0, 0, 500));
  EXPECT_EQ(heard.tones()[hourly].start, tick.end());

  // The random sequence runs on through the start-up: the start chime took
  // the first value and the flashing the next 96, so the hour's chime
  // sounds the 98th.
  RandomGenerator sequence;
  float r = 0;
  for (int i = 0; i < 98; ++i) r = sequence.NextRandom();
  EXPECT_EQ(heard.tones()[hourly + 1].frequency, r > 0.5f ? 237 : 236);

  const Heard quiet(VirtualRun().Start("10:59:40").Tail("quiet").Until("11:00:20"));
  EXPECT_EQ(quiet.Chimes().size(), 1u);  // only the start-up chime
  for (std::size_t i = 0; i < quiet.tones().size(); ++i) {
    EXPECT_FALSE(IsTick(quiet.tones()[i])) << "tone " << i;
  }
}

TEST(DriverSound, TheAlarmSoundsBackToBackThroughItsMinuteThenTheClockTicksOn) {
  const Heard heard(VirtualRun().Start("07:29:50").Tail("07:30").Until("07:31:10"));
  const std::vector<Tone>& tones = heard.tones();
  const std::vector<std::size_t> alarms = heard.Alarms();
  ASSERT_GE(alarms.size(), 9u);
  // From the moment the clock shows 07:30:00 until it leaves 07:30.
  EXPECT_GE(heard.At(alarms.front()), At(7, 29, 59, 500));
  EXPECT_LT(heard.At(alarms.front()), At(7, 30, 0, 500));
  for (std::size_t a = 1; a < alarms.size(); ++a) {
    // One alarm after the other, only the pass's tick between them.
    const std::size_t after = alarms[a - 1] + Heard::kAlarmTones;
    ASSERT_LE(alarms[a], after + 1);
    if (alarms[a] == after + 1) {
      EXPECT_TRUE(IsTick(tones[after]));
    }
    EXPECT_EQ(tones[alarms[a]].start, tones[alarms[a] - 1].end());
  }
  EXPECT_LT(heard.At(alarms.back()), At(7, 30, 59, 500) + 10 * kMs);
  EXPECT_GE(heard.At(alarms.back()), At(7, 30, 59, 500) - 7 * kSec);

  // The last alarm's pass ticks late, for the second it began in; then the
  // clock ticks again for each second it shows, 383 Hz on even seconds and
  // 55 Hz on odd ones.
  const std::size_t after = alarms.back() + Heard::kAlarmTones;
  ASSERT_LT(after, tones.size());
  EXPECT_TRUE(IsTick(tones[after]));
  int ticks = 0;
  for (std::size_t i = after + 1; i < tones.size(); ++i) {
    ASSERT_TRUE(IsTick(tones[i])) << "tone " << i;
    EXPECT_GE(heard.At(i), At(7, 31, 0, 500));
    EXPECT_EQ(tones[i].frequency, ShownSecond(heard.At(i)) % 2 == 0 ? 383 : 55) << "tone " << i;
    if (i > after + 2) {  // the first one comes mid-second
      EXPECT_GE(heard.At(i) - heard.At(i - 1), 990 * kMs) << "tone " << i;
    }
    ++ticks;
  }
  EXPECT_GE(ticks, 4);
}

TEST(DriverSound, WithQuitTheAlarmSoundsOnceAndTheProgramEnds) {
  const Heard heard(VirtualRun().Start("07:29:55").Tail("07:30 QUIT").Until("+60"));
  EXPECT_EQ(heard.result().ending, RecordEnding::kEnded);
  const std::vector<std::size_t> alarms = heard.Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_GE(heard.At(alarms[0]), At(7, 29, 59, 500));
  EXPECT_LT(heard.At(alarms[0]), At(7, 30, 0, 500));
  // Nothing sounds after it: no tick, no chime; the flashing is silent.
  EXPECT_LE(heard.tones().size(), alarms[0] + Heard::kAlarmTones);
  EXPECT_EQ(heard.Chimes().size(), 1u);  // the start-up chime only
  EXPECT_LT(heard.result().end_ns, 60 * kSec);
}

TEST(DriverSound, AnAlarmOnTheFullHourSwallowsThatHoursChime) {
  const Heard heard(VirtualRun().Start("10:59:50").Tail("11:00").Until("11:01:05"));
  EXPECT_GE(heard.Alarms().size(), 9u);
  EXPECT_EQ(heard.Chimes().size(), 1u);  // the start-up chime only
}

TEST(DriverSound, AnAlarmTextComparesOnlyItsOwnCharacters) {
  // "07:3" matches the whole ten minutes from 07:30:00 to 07:39:59; "7:30"
  // never matches, as the time of day always has two hour digits.
  struct Case {
    const char* tail;
    bool sounds;
    std::int64_t first, last;  // when the clock shows the first and the last matching second
  };
  for (const Case& c :
       {Case{"07:3", true, At(7, 29, 59, 500), At(7, 39, 59, 500)}, Case{"7:30", false, 0, 0}}) {
    const Heard heard(VirtualRun().Start("07:29:50").Tail(c.tail).Until("07:40:10"));
    const std::vector<std::size_t> alarms = heard.Alarms();
    if (!c.sounds) {
      EXPECT_TRUE(alarms.empty()) << c.tail;
      continue;
    }
    ASSERT_GE(alarms.size(), 90u) << c.tail;
    EXPECT_GE(heard.At(alarms.front()), c.first) << c.tail;
    EXPECT_LT(heard.At(alarms.front()), c.first + kSec) << c.tail;
    EXPECT_LT(heard.At(alarms.back()), c.last + 10 * kMs) << c.tail;
    EXPECT_GE(heard.At(alarms.back()), c.last - 7 * kSec) << c.tail;
    for (std::size_t a = 1; a < alarms.size(); ++a) {
      EXPECT_LE(alarms[a], alarms[a - 1] + Heard::kAlarmTones + 1) << c.tail;
    }
  }
}

}  // namespace
}  // namespace velm
