// Whole runs of the program on the virtual platform: the start-up order,
// the once-a-second pass with its tick and tock, the two ways to end, the
// option markers, and the day's last half second.
#include "driver/program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
using test::IsTick;
using test::VirtualRun;

constexpr std::size_t kBannerTones = 27;
// The chime's tones (a strike, the body, ten strikes), as the listener of
// heard.h knows the chime.
constexpr std::size_t kChimeTones = Heard::kChimeTones;

// The tones after the banner and the start chime, with their time of day.
struct Ticks {
  std::vector<Tone> tones;
  std::vector<std::int64_t> at;  // time of day at which each begins
};

Ticks TicksOf(const Heard& heard) {
  Ticks t;
  for (std::size_t i = kBannerTones + kChimeTones; i < heard.tones().size(); ++i) {
    if (!IsTick(heard.tones()[i])) continue;
    t.tones.push_back(heard.tones()[i]);
    t.at.push_back(heard.At(i));
  }
  return t;
}

TEST(Program, StartsWithBannerBlipsThenTheChime) {
  const RecordResult r = VirtualRun().Until("+3").Run();
  ASSERT_GT(r.tones.size(), kBannerTones + kChimeTones);
  for (std::size_t k = 0; k < kBannerTones; ++k) {
    EXPECT_EQ(r.tones[k].frequency, 4412 + 2 * static_cast<int>(k));
    EXPECT_EQ(r.tones[k].length, 1);
  }
  EXPECT_EQ(r.tones[kBannerTones].frequency, 100);
  EXPECT_EQ(r.tones[kBannerTones + 1].frequency, 237);  // the first random value
  EXPECT_EQ(r.ending, RecordEnding::kStopped);
}

TEST(Program, TicksOnEvenSecondsTocksOnOddOnesOncePerSecond) {
  const Ticks t = TicksOf(Heard(VirtualRun().Start("09:15:00").Until("+25")));
  ASSERT_GE(t.tones.size(), 20u);
  for (std::size_t i = 0; i < t.tones.size(); ++i) {
    // The pass that ticks begins when the text turns, at the half second,
    // so the tick's second is the one the time of day shows then.
    const std::string text = TimeTextAt(t.at[i]);
    const int second = std::stoi(text.substr(6, 2));
    EXPECT_EQ(t.tones[i].frequency, second % 2 == 0 ? 383 : 55) << text;
    if (i >= 2) {
      // From the second pass on, one tick per second, right after the turn.
      EXPECT_NEAR(static_cast<double>(t.at[i] - t.at[i - 1]), static_cast<double>(kSec), 2e6);
      EXPECT_LT(t.at[i] % kSec - kSec / 2, 4 * kMs) << text;
    }
  }
}

TEST(Program, TheFirstTickSoundsAtOnceAfterStartUp) {
  // The first wait ends after one iteration, so the first tick follows the
  // start-up show at once rather than at the next turn of the seconds.
  const Heard heard(VirtualRun().Start("09:15:00.00").Until("+4"));
  const RecordResult& r = heard.result();
  const Ticks t = TicksOf(heard);
  ASSERT_GE(t.tones.size(), 2u);
  const Tone& last_chime_tone = r.tones[kBannerTones + kChimeTones - 1];
  // The chime returns 33 units before it ends; then 12 flashes of 55 ms.
  const std::int64_t startup_end = NsOfGrid(last_chime_tone.end() - 33) + 12 * 55 * kMs;
  const std::int64_t first = NsOfGrid(t.tones[0].start);
  EXPECT_GE(first, startup_end);
  EXPECT_LT(first - startup_end, 3 * kMs);
  // and it is not on a half-second turn, unlike the rest
  EXPECT_LT(t.at[1] - t.at[0], kSec);
}

TEST(Program, AKeyEndsWithTheChimeAndOneFlash) {
  // QUIET silences the ticks and the hourly chime, not the end's chime.
  for (const char* tail : {"", "quiet"}) {
    SCOPED_TRACE(std::string("tail \"") + tail + "\"");
    const VirtualRun run = VirtualRun().Start("10:00:10").Tail(tail).Key("+5").Until("+30");
    const RecordResult r = run.Run();
    EXPECT_EQ(r.ending, RecordEnding::kEnded);
    ASSERT_GE(r.tones.size(), kBannerTones + 2 * kChimeTones);
    const std::size_t chime = r.tones.size() - kChimeTones;
    EXPECT_EQ(r.tones[chime].frequency, 100);
    EXPECT_EQ(r.tones[chime + 1].length, 198);  // the chime's body
    if (std::string(tail) == "quiet") {
      EXPECT_EQ(r.tones.size(), kBannerTones + 2 * kChimeTones);  // no tick, both chimes
    }
    const std::int64_t chime_starts = NsOfGrid(r.tones[chime].start);
    EXPECT_GE(chime_starts, 5 * kSec);
    EXPECT_LT(chime_starts, 5 * kSec + 3 * kMs);  // read within one poll of the press
    // The chime returns 33 units before its end, then the flash takes 12 pauses.
    const std::int64_t expected_end = NsOfGrid(r.tones.back().end() - 33) + 12 * 55 * kMs;
    EXPECT_NEAR(static_cast<double>(r.end_ns), static_cast<double>(expected_end), 3e6);
    EXPECT_EQ(r.EndLine(), "ended at " + ClockWithHundredths(r.end_time_of_day_ns));
  }
}

TEST(Program, AKeyDuringTheStartUpShowIsReadAtTheFirstWait) {
  // Pressed during the banner's chime: the face and the first hands are
  // drawn, then the key ends the program; no tick sounds.
  const VirtualRun run = VirtualRun().Start("10:00:00").Key("+0.2", "a").Until("+30");
  const RecordResult r = run.Run();
  EXPECT_EQ(r.ending, RecordEnding::kEnded);
  ASSERT_EQ(r.tones.size(), kBannerTones + 2 * kChimeTones);
  EXPECT_EQ(r.tones[kBannerTones + kChimeTones].frequency, 100);
  // The clock face was drawn before the end: its outer rim is on the screen.
  EXPECT_EQ(r.final_frame.at(26, 70), 4);
}

TEST(Program, TheAlarmWithQuitSoundsOnceThenFiveFlashesEndIt) {
  const VirtualRun run = VirtualRun().Start("07:29:57").Until("+60").Tail("07:30 quit quiet");
  const RecordResult r = run.Run();
  EXPECT_EQ(r.ending, RecordEnding::kEnded);
  // Quiet: after the start chime only the alarm's 1542 tones.
  ASSERT_EQ(r.tones.size(), kBannerTones + kChimeTones + 1542);
  const Tone& first = r.tones[kBannerTones + kChimeTones];
  const std::int64_t alarm_at = run.Options().start_ns_of_day + NsOfGrid(first.start);
  EXPECT_EQ(TimeTextAt(alarm_at), "07:30:00");
  // The alarm returns 7 units before its last tone ends; five flashes follow.
  const std::int64_t expected_end = NsOfGrid(r.tones.back().end() - 7) + 5 * 12 * 55 * kMs;
  EXPECT_NEAR(static_cast<double>(r.end_ns), static_cast<double>(expected_end), 3e6);
}

TEST(Program, TheDaysLastHalfSecondReads24AndChimesOnce) {
  const VirtualRun run = VirtualRun().Start("23:59:50").Until("00:00:05");
  const RecordResult r = run.Run();
  const std::int64_t start = run.Options().start_ns_of_day;
  int midnight_chimes = 0;
  std::vector<std::int64_t> ticks_near_midnight;
  for (std::size_t i = kBannerTones + kChimeTones; i < r.tones.size(); ++i) {
    const std::int64_t at = start + NsOfGrid(r.tones[i].start);
    if (r.tones[i].frequency == 100 && r.tones[i].length == 16) ++midnight_chimes;
    if (IsTick(r.tones[i]) && at > kNsPerDay - 1600 * kMs && at < kNsPerDay + kSec) {
      ticks_near_midnight.push_back(at);
    }
  }
  EXPECT_EQ(midnight_chimes, 1);
  // Ticks at 23:59:58.50 (...59), 23:59:59.50 (24:00:00) and 00:00:00.50
  // (00:00:01): the turn to 00:00:00 at midnight ends no wait.
  ASSERT_EQ(ticks_near_midnight.size(), 3u);
  for (std::size_t i = 1; i < ticks_near_midnight.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(ticks_near_midnight[i] - ticks_near_midnight[i - 1]),
                static_cast<double>(kSec), 0.7e9);  // the chime delays the pass after it
  }
  EXPECT_LT(ticks_near_midnight[1] - (kNsPerDay - kSec / 2), 3 * kMs);
}

TEST(Program, OptionMarkersAndReadoutColours) {
  struct Case {
    const char* tail;
    bool quit, quiet, alarm_line;
  };
  for (const Case c : {Case{"07:30 QUIT QUIET", true, true, true},
                       {"quiet", false, true, false},
                       {"", false, false, false},
                       {"quit 07:30", true, false, true}}) {
    const RecordResult r = VirtualRun().Start("08:00:00").Until("+3").Tail(c.tail).Run();
    EXPECT_EQ(CellsShow(r.final_frame, 1, 32, "Quit", 8), c.quit) << c.tail;
    EXPECT_EQ(CellsShow(r.final_frame, 1, 42, "Quiet", 8), c.quiet) << c.tail;
    EXPECT_EQ(CellsShow(r.final_frame, 3, 29, "Alarm: ", 11), c.alarm_line) << c.tail;
    // The 24-hour readout: colour 12 after an alarm line, else 5.
    const std::string shown = TimeTextAt(r.end_time_of_day_ns);
    EXPECT_TRUE(CellsShow(r.final_frame, 4, 36, shown, c.alarm_line ? 12 : 5)) << c.tail;
  }
}

}  // namespace
}  // namespace velm
