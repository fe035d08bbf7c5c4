// The chime and the alarm as the speaker sounds them: their tone logs
// rendered by the square-wave renderer, measured for pitch and continuity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "console/sound/square_wave.h"
#include "console/sound/volume.h"
#include "effects/effects.h"
#include "platform/virtual/virtual_platform.h"
#include "support/console_rig.h"

namespace velm {
namespace {

constexpr int kRate = kSampleRate;

struct Sound {
  std::vector<Tone> tones;
  std::vector<std::int16_t> samples;  // from sample 0 to the last tone's end

  [[nodiscard]] std::int64_t First(std::size_t tone) const {
    return SampleOfGrid(tones[tone].start, kRate);
  }
  [[nodiscard]] std::int64_t End(std::size_t tone) const {
    return SampleOfGrid(tones[tone].end(), kRate);
  }
};

Sound Play(void (SoundEffects::*play)()) {
  test::ConsoleRig rig;
  SoundEffects effects(rig.console);
  (effects.*play)();
  Sound sound;
  sound.tones = rig.platform.ToneLog();
  SquareWave wave(kRate, kDefaultVolumePercent);
  for (const Tone& t : sound.tones) wave.Queue(t);
  sound.samples.resize(static_cast<std::size_t>(wave.EndSample()));
  wave.Render(0, sound.samples);
  return sound;
}

// The pitch over samples [from, to), from the first to the last upward zero
// crossing (interpolated between samples) and the whole cycles between them.
double ZeroCrossingPitch(const std::vector<std::int16_t>& x, std::int64_t from, std::int64_t to) {
  double first = -1;
  double last = -1;
  int cycles = -1;
  for (std::int64_t n = from + 1; n < to; ++n) {
    const double a = x[static_cast<std::size_t>(n - 1)];
    const double b = x[static_cast<std::size_t>(n)];
    if (a < 0 && b >= 0) {
      last = static_cast<double>(n - 1) + a / (a - b);
      if (first < 0) first = last;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * kRate / (last - first) : 0;
}

// The power at `frequency` over samples [from, to) (Goertzel).
double PowerAt(const std::vector<std::int16_t>& x, std::int64_t from, std::int64_t to,
               double frequency) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
  double s1 = 0;
  double s2 = 0;
  for (std::int64_t n = from; n < to; ++n) {
    const double s0 = x[static_cast<std::size_t>(n)] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

TEST(ChimeSound, EachPartSoundsAtItsPitch) {
  const Sound chime = Play(&SoundEffects::PlayChime);
  ASSERT_EQ(chime.tones.size(), 12u);
  // The opening, the body, and the ten ending tones heard as one.
  struct Part {
    std::size_t first_tone, last_tone;
    double pitch;
  };
  for (const Part& p : {Part{0, 0, 100}, Part{1, 1, 237}, Part{2, 11, 150}}) {
    const double measured =
        ZeroCrossingPitch(chime.samples, chime.First(p.first_tone), chime.End(p.last_tone));
    EXPECT_NEAR(measured, p.pitch, p.pitch * 0.002) << p.pitch;
  }
  // The body's 237 Hz stands out against its neighbours (236 Hz lies within
  // the 3 Hz that a third of a second can tell apart; the zero crossings
  // tell it apart below).
  const std::int64_t from = chime.First(1);
  const std::int64_t to = chime.End(1);
  const double at_pitch = PowerAt(chime.samples, from, to, 237);
  for (const double other : {200.0, 225.0, 232.0, 242.0, 250.0}) {
    EXPECT_GT(at_pitch, 20 * PowerAt(chime.samples, from, to, other)) << other;
  }
  EXPECT_NEAR(ZeroCrossingPitch(chime.samples, from, to), 237, 0.2);
}

TEST(AlarmSound, SoundsWithoutABreakAndTurnsAt5000Hz) {
  const Sound alarm = Play(&SoundEffects::PlayAlarm);
  ASSERT_EQ(alarm.tones.size(), 1542u);
  const std::int64_t first = alarm.First(0);
  const std::int64_t end = alarm.End(1541);
  // Silence before, and never two zero samples in a row inside: the tones
  // join into one sound.
  for (std::int64_t n = 0; n < first; ++n) ASSERT_EQ(alarm.samples[static_cast<std::size_t>(n)], 0);
  for (std::int64_t n = first + 1; n < end; ++n) {
    const auto i = static_cast<std::size_t>(n);
    ASSERT_FALSE(alarm.samples[i] == 0 && alarm.samples[i - 1] == 0) << "sample " << n;
  }
  // The two 5000 Hz tones at the turn of the sweeps.
  const std::size_t turn = 4 * 140 + 490;
  ASSERT_EQ(alarm.tones[turn].frequency, 5000);
  EXPECT_NEAR(ZeroCrossingPitch(alarm.samples, alarm.First(turn), alarm.End(turn + 1)), 5000, 5);
  // Each warble tone, 5 ms long, already sounds at its own random pitch.
  for (std::size_t i = 0; i < 40; ++i) {
    const double pitch = alarm.tones[i].frequency;
    EXPECT_NEAR(ZeroCrossingPitch(alarm.samples, alarm.First(i), alarm.End(i)), pitch,
                pitch * 0.005)
        << i;
  }
}

}  // namespace
}  // namespace velm
