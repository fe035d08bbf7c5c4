// The chime and the alarm as the tones they request: pitches, lengths, the
// random pitches taken from the shared sequence, no gaps, and how long
// before their sound ends the routines return.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/random.h"
#include "platform/virtual/virtual_platform.h"
#include "support/console_rig.h"

namespace velm {
namespace {

// The random sequence by its seeds: a generator of its own from the start
// seed (its first values are pinned in tests/console/random_test.cpp), read
// as whole 24-bit numbers, so the pitches below are exact.
class Seeds {
 public:
  std::uint32_t Next() {
    (void)generator_.NextRandom();
    return generator_.Seed();
  }

 private:
  RandomGenerator generator_;
};

constexpr std::uint32_t kHalf = 1u << 23;  // the seed of r = 0.5

// 236 + r rounded, r = seed / 2^24: 237 above one half, else 236.
int ChimeBody(std::uint32_t seed) { return seed > kHalf ? 237 : 236; }

// 2000 + 121 r rounded half to even, in whole numbers.
int WarblePitch(std::uint32_t seed) {
  const std::uint64_t scaled = 121ull * seed;
  std::uint64_t whole = scaled >> 24;
  const std::uint64_t rest = scaled & 0xFFFFFF;
  if (rest > kHalf || (rest == kHalf && whole % 2 == 1)) ++whole;
  return 2000 + static_cast<int>(whole);
}

struct ToneRun {
  int frequency;
  std::int64_t length;
  friend bool operator==(const ToneRun&, const ToneRun&) = default;
};

void PrintTo(const ToneRun& r, std::ostream* os) { *os << r.frequency << "/" << r.length; }

std::vector<ToneRun> Runs(const std::vector<Tone>& tones) {
  std::vector<ToneRun> runs;
  for (const Tone& t : tones) runs.push_back({t.frequency, t.length});
  return runs;
}

void ExpectJoined(const std::vector<Tone>& tones) {
  for (std::size_t i = 1; i < tones.size(); ++i) {
    ASSERT_EQ(tones[i].start, tones[i - 1].end()) << "gap before tone " << i;
  }
}

std::int64_t Total(const std::vector<Tone>& tones) {
  std::int64_t sum = 0;
  for (const Tone& t : tones) sum += t.length;
  return sum;
}

std::vector<ToneRun> ExpectedChime(std::uint32_t seed) {
  std::vector<ToneRun> runs = {{100, 16}, {ChimeBody(seed), 198}};
  for (int i = 0; i < 10; ++i) runs.push_back({150, 16});
  return runs;
}

std::vector<ToneRun> ExpectedAlarm(Seeds& seeds) {
  std::vector<ToneRun> runs;
  for (int cycle = 0; cycle < 4; ++cycle) {
    for (int i = 0; i < 40; ++i) runs.push_back({WarblePitch(seeds.Next()), 3});
    for (int f = 1010; f <= 2000; f += 10) runs.push_back({f, 1});
  }
  for (int f = 100; f <= 5000; f += 10) runs.push_back({f, 3});
  for (int f = 5000; f >= 100; f -= 10) runs.push_back({f, 3});
  return runs;
}

struct Rig : test::ConsoleRig {
  SoundEffects effects{console};

  // The tones logged from index `from` on.
  [[nodiscard]] std::vector<Tone> TonesFrom(std::size_t from) const {
    const std::vector<Tone> log = platform.ToneLog();
    return {log.begin() + static_cast<std::ptrdiff_t>(from), log.end()};
  }
};

TEST(PlayChime, TheStartChimeHasA237HzBodyFromTheFirstRandomValue) {
  // Nothing draws a value before it, so it takes 0.7055475.
  Rig rig;
  rig.effects.PlayChime();
  const std::vector<Tone> tones = rig.platform.ToneLog();
  std::vector<ToneRun> expected = {{100, 16}, {237, 198}};
  for (int i = 0; i < 10; ++i) expected.push_back({150, 16});
  EXPECT_EQ(Runs(tones), expected);
  ExpectJoined(tones);
  EXPECT_EQ(Total(tones), 374);
  // It drew exactly one value: the next one is the sequence's second.
  EXPECT_EQ(rig.console.NextRandom(), 0.5334240f);
}

TEST(PlayAlarm, FifteenHundredFortyTwoTonesWithWarblesFromTheSequence) {
  Rig rig;
  rig.effects.PlayAlarm();
  const std::vector<Tone> tones = rig.platform.ToneLog();
  Seeds seeds;
  const std::vector<ToneRun> expected = ExpectedAlarm(seeds);
  ASSERT_EQ(expected.size(), 1542u);
  EXPECT_EQ(Runs(tones), expected);
  ExpectJoined(tones);
  EXPECT_EQ(Total(tones), 3826);
  // 160 values drawn: the chime after it takes the 161st.
  rig.effects.PlayChime();
  EXPECT_EQ(rig.TonesFrom(1542)[1].frequency, ChimeBody(seeds.Next()));
}

TEST(PlayAlarm, TheSweepsTurnAt5000HzWhichSoundsTwiceAndEndAt100Hz) {
  Rig rig;
  rig.effects.PlayAlarm();
  const std::vector<Tone> tones = rig.platform.ToneLog();
  ASSERT_EQ(tones.size(), 1542u);
  const std::size_t up = 4 * 140;
  EXPECT_EQ(tones[up].frequency, 100);
  EXPECT_EQ(tones[up + 490].frequency, 5000);
  EXPECT_EQ(tones[up + 491].frequency, 5000);
  EXPECT_EQ(tones.back().frequency, 100);
  // Every warble pitch lies in 2000-2121; the rise ends where warbles begin.
  for (int cycle = 0; cycle < 4; ++cycle) {
    for (int i = 0; i < 40; ++i) {
      const int f = tones[static_cast<std::size_t>(cycle * 140 + i)].frequency;
      EXPECT_GE(f, 2000);
      EXPECT_LE(f, 2121);
    }
  }
}

TEST(SoundEffects, ReturnWhileTheirLastTonesStillSound) {
  // The chime returns 33 thirty-seconds before its sound ends, the alarm 7:
  // each holds the driver only until its last tone is queued.
  struct Case {
    const char* name;
    void (SoundEffects::*play)();
    std::int64_t left;
  };
  for (const Case& c :
       {Case{"chime", &SoundEffects::PlayChime, 33}, Case{"alarm", &SoundEffects::PlayAlarm, 7}}) {
    Rig rig;
    (rig.effects.*c.play)();
    const std::int64_t returned = rig.console.GridNow();
    EXPECT_EQ(rig.platform.ToneLog().back().end() - returned, c.left) << c.name;
    // Played again right away, it follows on without a gap.
    const std::size_t first = rig.platform.ToneLog().size();
    (rig.effects.*c.play)();
    const std::vector<Tone> log = rig.platform.ToneLog();
    EXPECT_EQ(log[first].start, log[first - 1].end()) << c.name;
  }
}

TEST(SoundEffects, RandomPitchesFollowFromEverythingDrawnBefore) {
  // As a flash would: 96 values drawn, then the chime takes the 97th.
  {
    Rig rig;
    Seeds seeds;
    for (int i = 0; i < 96; ++i) {
      rig.console.NextRandom();
      seeds.Next();
    }
    rig.effects.PlayChime();
    EXPECT_EQ(Runs(rig.platform.ToneLog()), ExpectedChime(seeds.Next()));
  }
  // Chime, alarm, chime: values 1, 2-161 and 162.
  {
    Rig rig;
    Seeds seeds;
    rig.effects.PlayChime();
    rig.effects.PlayAlarm();
    rig.effects.PlayChime();
    const std::vector<Tone> log = rig.platform.ToneLog();
    ASSERT_EQ(log.size(), 12u + 1542u + 12u);
    std::vector<ToneRun> expected = ExpectedChime(seeds.Next());
    for (const ToneRun& r : ExpectedAlarm(seeds)) expected.push_back(r);
    for (const ToneRun& r : ExpectedChime(seeds.Next())) expected.push_back(r);
    EXPECT_EQ(Runs(log), expected);
  }
}

TEST(SoundEffects, AHalfRoundsToTheEvenPitch) {
  // Where the sequence gives r = 0.5 exactly the chime's 236.5 becomes 236
  // and the warble's 2060.5 becomes 2060; just above it, 237 and 2061.
  struct Case {
    std::uint32_t seed;
    int chime;
    int warble;
  };
  for (const Case& c : {Case{kHalf, 236, 2060}, Case{kHalf + 1, 237, 2061},
                        Case{kHalf - 1, 236, 2060}, Case{kHalf + 70000, 237, 2061}}) {
    // How many values come before this seed in the sequence.
    Seeds seeds;
    std::int64_t before = 0;
    while (seeds.Next() != c.seed) ++before;
    for (const bool alarm : {false, true}) {
      Rig rig;
      for (std::int64_t i = 0; i < before; ++i) rig.console.NextRandom();
      if (alarm) {
        rig.effects.PlayAlarm();
        EXPECT_EQ(rig.platform.ToneLog()[0].frequency, c.warble) << c.seed;
      } else {
        rig.effects.PlayChime();
        EXPECT_EQ(rig.platform.ToneLog()[1].frequency, c.chime) << c.seed;
      }
    }
  }
}

}  // namespace
}  // namespace velm
