// The speaker's renderer: tones sound exactly on their samples with exact
// silence around them, the phase runs on through joined tones, the edges are
// band-limited, and the level follows VELM_VOLUME.
#include "console/sound/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "base/rounding.h"

namespace velm {
namespace {

constexpr int kRate = kSampleRate;
constexpr int kVolume = 50;
constexpr double kPlateau = kFullLevel * kVolume / 100.0;  // 12800

std::int64_t S(std::int64_t k) { return SampleOfGrid(k, kRate); }

std::vector<std::int16_t> Render(SquareWave& wave, std::int64_t count) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  wave.Render(0, out);
  return out;
}

std::vector<std::int16_t> RenderTones(const std::vector<Tone>& tones, std::int64_t count,
                                      int volume = kVolume) {
  SquareWave wave(kRate, volume);
  for (const Tone& t : tones) wave.Queue(t);
  return Render(wave, count);
}

// Tones that follow one another without a gap from boundary `start`.
std::vector<Tone> Joined(std::int64_t start,
                         const std::vector<std::pair<int, std::int64_t>>& runs) {
  std::vector<Tone> tones;
  for (const auto& [frequency, length] : runs) {
    tones.push_back({frequency, start, length});
    start += length;
  }
  return tones;
}

TEST(SquareWave, TonesSoundExactlyOnTheirSamplesWithExactSilenceBetween) {
  // Single tones and joined ones, after silences of different lengths: the
  // speaker is non-zero from each run's first sample to its last and exact
  // zero everywhere else.
  const std::vector<Tone> tones = {{55, 5, 3},     {383, 40, 3},   {4412, 61, 1},
                                   {4414, 63, 1},  {100, 90, 16},  {237, 106, 198},
                                   {150, 304, 16}, {1000, 400, 1}, {1010, 401, 1}};
  const std::vector<std::int16_t> out = RenderTones(tones, S(420));
  std::vector<bool> inside(out.size(), false);
  for (const Tone& t : tones) {
    for (std::int64_t n = S(t.start); n < S(t.end()); ++n)
      inside[static_cast<std::size_t>(n)] = true;
  }
  for (std::size_t n = 0; n < out.size(); ++n) {
    if (!inside[n]) {
      ASSERT_EQ(out[n], 0) << "sample " << n;
    }
  }
  // The runs: 55, 383, 4412, 4414 (apart), 100+237+150 and 1000+1010 (joined).
  struct RunCase {
    std::int64_t start, end;
  };
  for (const RunCase r : {RunCase{5, 8}, {40, 43}, {61, 62}, {63, 64}, {90, 320}, {400, 402}}) {
    EXPECT_NE(out[static_cast<std::size_t>(S(r.start))], 0) << r.start;
    EXPECT_NE(out[static_cast<std::size_t>(S(r.end) - 1)], 0) << r.end;
    // Inside a run the wave never rests at zero for more than a sample.
    for (std::int64_t n = S(r.start) + 1; n < S(r.end); ++n) {
      const auto i = static_cast<std::size_t>(n);
      ASSERT_FALSE(out[i] == 0 && out[i - 1] == 0) << "sample " << n;
    }
  }
  SquareWave wave(kRate, kVolume);
  for (const Tone& t : tones) wave.Queue(t);
  EXPECT_EQ(wave.EndSample(), S(402));
}

TEST(SquareWave, TheTockIsOnePulseAndEveryTickAfterASilenceSoundsAlike) {
  // 55 Hz for 3/32 tick is shorter than half its period: one positive
  // pulse, a click. Each tick and tock starts afresh, so a second's sound is
  // the same sample for sample whenever it comes.
  for (const int frequency : {55, 383}) {
    const std::int64_t a = 10;
    const std::int64_t b = 10 + 583;  // about a second later
    const std::vector<std::int16_t> out =
        RenderTones({{frequency, a, 3}, {frequency, b, 3}}, S(b + 4));
    // (The grid's boundaries fall between samples, so one of the two may be
    // a sample longer; compare up to the fade-out.)
    const std::vector<std::int16_t> first(out.begin() + S(a), out.begin() + S(a + 3));
    const std::vector<std::int16_t> second(out.begin() + S(b), out.begin() + S(b + 3));
    ASSERT_GE(first.size(), 246u);
    ASSERT_GE(second.size(), 246u);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 238, second.begin())) << frequency;
    if (frequency == 55) {
      for (const std::int16_t v : first) ASSERT_GT(v, 0);
      EXPECT_NEAR(*std::max_element(first.begin(), first.end()), kPlateau, 1);
    }
  }
}

TEST(SquareWave, ThePhaseRunsOnThroughJoinedTonesOfOnePitch) {
  // Split into tones of the same pitch, the wave is the same sample for
  // sample as one long tone: no spike and no restart at the joins.
  struct Case {
    int frequency;
    std::vector<std::int64_t> lengths;
  };
  for (const Case& c : {Case{150, std::vector<std::int64_t>(10, 16)}, Case{5000, {3, 3}},
                        Case{2121, {1, 1, 1, 3, 1}}, Case{440, {7, 198}}}) {
    std::vector<std::pair<int, std::int64_t>> runs;
    std::int64_t total = 0;
    for (const std::int64_t l : c.lengths) {
      runs.emplace_back(c.frequency, l);
      total += l;
    }
    const std::int64_t samples = S(20 + total + 2);
    EXPECT_EQ(RenderTones(Joined(20, runs), samples),
              RenderTones({{c.frequency, 20, total}}, samples))
        << c.frequency;
  }
}

TEST(SquareWave, AGlideFollowsOneContinuousPhase) {
  // Joined tones of different pitches: away from its edges and fades the
  // wave stands at +-plateau with the sign of a square whose phase runs on
  // at each tone's pitch from the first tone's start.
  const std::vector<Tone> tones =
      Joined(12, {{100, 16}, {237, 11}, {150, 16}, {1000, 3}, {1010, 3}, {700, 5}, {55, 3}});
  const std::int64_t end = tones.back().end();
  const std::vector<std::int16_t> out = RenderTones(tones, S(end) + 10);

  // The phase at each sample, running on at each tone's pitch.
  std::vector<double> phase(out.size(), 0.0);
  double p = 0;
  for (const Tone& t : tones) {
    for (std::int64_t n = S(t.start); n < S(t.end()); ++n) {
      phase[static_cast<std::size_t>(n)] = p;
      p += static_cast<double>(t.frequency) / kRate;
    }
  }
  const auto half_period = [&](std::int64_t n) {
    return std::floor(2 * phase[static_cast<std::size_t>(n)]);
  };
  const std::int64_t first = S(12);
  const std::int64_t last = S(end) - 1;
  constexpr int kReach = 9;  // the band-limited step's reach, and a sample more
  int checked = 0;
  for (std::int64_t n = first + kReach; n <= last - kReach; ++n) {
    if (half_period(n - kReach) != half_period(n + kReach)) continue;  // an edge is near
    const double expected =
        static_cast<std::int64_t>(half_period(n)) % 2 == 0 ? kPlateau : -kPlateau;
    ASSERT_EQ(out[static_cast<std::size_t>(n)], expected) << "sample " << n;
    ++checked;
  }
  EXPECT_GT(checked, 3000);
}

// Power of the component of `x` at `frequency` (a whole number of cycles in
// `x`), by Goertzel's recurrence.
double PowerAt(const std::vector<double>& x, int frequency) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
  double s1 = 0;
  double s2 = 0;
  for (const double v : x) {
    const double s0 = v + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double n = static_cast<double>(x.size());
  return 2 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n);
}

// The share of the power that aliasing puts into the audible band: every
// component below 20 kHz that is neither DC nor an odd harmonic. `x` holds
// one second of a steady tone, so its components lie on whole multiples of
// gcd(frequency, rate) hertz.
double AudibleAliasShare(const std::vector<double>& x, int frequency, double* fundamental) {
  double total = 0;
  for (const double v : x) total += v * v;
  total /= static_cast<double>(x.size());
  double alias = 0;
  const int grid = std::gcd(frequency, kRate);
  for (int f = grid; f < 20000; f += grid) {
    const double power = PowerAt(x, f);
    if (f % frequency == 0 && (f / frequency) % 2 == 1) {
      if (f == frequency) *fundamental = power;
    } else {
      alias += power;
    }
  }
  return alias / total;
}

TEST(SquareWave, HighPitchesDoNotAlias) {
  // One second of steady tone: a sampled square folds some percent of its
  // power back into the audible band; the band-limited one keeps the true
  // square's harmonics and next to nothing else.
  for (const int frequency : {5000, 4410, 2120}) {
    const std::int64_t start = 10;
    const std::vector<std::int16_t> out = RenderTones({{frequency, start, 600}}, S(start + 600));
    const std::int64_t from = S(start) + 200;
    std::vector<double> rendered;
    std::vector<double> naive;
    for (std::int64_t n = from; n < from + kRate; ++n) {
      rendered.push_back(out[static_cast<std::size_t>(n)]);
      const double p = static_cast<double>(frequency) * static_cast<double>(n - S(start)) / kRate;
      naive.push_back(p - std::floor(p) < 0.5 ? kPlateau : -kPlateau);
    }
    double fundamental = 0;
    double naive_fundamental = 0;
    const double alias = AudibleAliasShare(rendered, frequency, &fundamental);
    const double naive_alias = AudibleAliasShare(naive, frequency, &naive_fundamental);
    EXPECT_GT(naive_alias, 0.02) << frequency;
    EXPECT_LT(alias, naive_alias * 1e-4) << frequency;
    RecordProperty("alias_db_" + std::to_string(frequency), std::to_string(10 * std::log10(alias)));
    RecordProperty("naive_alias_db_" + std::to_string(frequency),
                   std::to_string(10 * std::log10(naive_alias)));
    // The fundamental of a square of this level: amplitude 4/pi x plateau.
    const double expected_amplitude = 4 / std::numbers::pi * kPlateau;
    EXPECT_NEAR(std::sqrt(2 * fundamental), expected_amplitude, 0.01 * expected_amplitude)
        << frequency;
  }
}

TEST(SquareWave, ChunkedRenderingIsTheSameSound) {
  // The sweep and the rise, rendered in one call and in uneven pieces as a
  // sound device would ask for them.
  std::vector<std::pair<int, std::int64_t>> runs;
  for (int f = 1010; f <= 2000; f += 10) runs.emplace_back(f, 1);
  for (int f = 4000; f <= 5000; f += 10) runs.emplace_back(f, 3);
  const std::vector<Tone> tones = Joined(3, runs);
  const std::int64_t count = S(tones.back().end() + 5);
  const std::vector<std::int16_t> whole = RenderTones(tones, count);

  SquareWave wave(kRate, kVolume);
  for (const Tone& t : tones) wave.Queue(t);
  std::vector<std::int16_t> pieces(static_cast<std::size_t>(count));
  constexpr std::array<std::size_t, 7> kLengths = {1, 7, 64, 65, 333, 1024, 3};
  std::size_t done = 0;
  for (std::size_t i = 0; done < pieces.size(); ++i) {
    const std::size_t length = std::min(kLengths[i % kLengths.size()], pieces.size() - done);
    wave.Render(static_cast<std::int64_t>(done), std::span(pieces).subspan(done, length));
    done += length;
  }
  EXPECT_EQ(pieces, whole);
}

TEST(SquareWave, TonesQueuedAsTheRenderingGoesJoinAsIfQueuedAtOnce) {
  // The console queues a tone while the one before still sounds; as long as
  // it comes before the rendering reaches the join, the glide is unbroken.
  const std::vector<Tone> tones = Joined(4, {{100, 16}, {237, 20}, {150, 16}, {150, 16}});
  const std::int64_t count = S(tones.back().end() + 3);
  const std::vector<std::int16_t> at_once = RenderTones(tones, count);

  SquareWave wave(kRate, kVolume);
  std::vector<std::int16_t> live(static_cast<std::size_t>(count));
  std::int64_t done = 0;
  for (const Tone& t : tones) {
    wave.Queue(t);
    // Render up to one boundary before this tone ends, as time passes.
    const std::int64_t until = S(t.end() - 1);
    wave.Render(done, std::span(live).subspan(static_cast<std::size_t>(done),
                                              static_cast<std::size_t>(until - done)));
    done = until;
  }
  wave.Render(done, std::span(live).subspan(static_cast<std::size_t>(done)));
  EXPECT_EQ(live, at_once);
}

TEST(SquareWave, SilenceCutsTheSoundingToneAndDropsTheRest) {
  const std::vector<Tone> tones = Joined(2, {{440, 16}, {440, 16}, {880, 16}});
  // Cut at boundary 25, inside the second tone, before it is rendered.
  {
    SquareWave wave(kRate, kVolume);
    for (const Tone& t : tones) wave.Queue(t);
    std::vector<std::int16_t> out(static_cast<std::size_t>(S(60)));
    wave.Render(0, std::span(out).subspan(0, static_cast<std::size_t>(S(10))));
    wave.SilenceFrom(25);
    EXPECT_EQ(wave.EndSample(), S(25));
    wave.Render(S(10), std::span(out).subspan(static_cast<std::size_t>(S(10))));
    EXPECT_NE(out[static_cast<std::size_t>(S(25) - 1)], 0);
    for (std::int64_t n = S(25); n < S(60); ++n) ASSERT_EQ(out[static_cast<std::size_t>(n)], 0);
    // Up to the cut it is the wave as it would have been.
    const std::vector<std::int16_t> uncut = RenderTones(tones, S(25) - 8);
    EXPECT_TRUE(std::equal(uncut.begin(), uncut.end(), out.begin()));
  }
  // Cut at a point the rendering has already passed: the tone fades out
  // within a few samples of where the rendering stood.
  {
    SquareWave wave(kRate, kVolume);
    for (const Tone& t : tones) wave.Queue(t);
    std::vector<std::int16_t> out(static_cast<std::size_t>(S(60)));
    const std::int64_t stood = S(30);
    wave.Render(0, std::span(out).subspan(0, static_cast<std::size_t>(stood)));
    wave.SilenceFrom(25);
    wave.Render(stood, std::span(out).subspan(static_cast<std::size_t>(stood)));
    std::int64_t last = 0;
    for (std::int64_t n = 0; n < S(60); ++n) {
      if (out[static_cast<std::size_t>(n)] != 0) last = n;
    }
    EXPECT_GE(last, stood);
    EXPECT_LT(last, stood + SquareWave::kLookaheadSamples);
    EXPECT_LT(std::abs(out[static_cast<std::size_t>(last)]), 0.2 * kPlateau);
  }
}

TEST(SquareWave, ARenderingThatJumpsIntoAToneFadesIn) {
  // A device that starts late or skips: the tone under way at the new
  // position sounds from there, faded in rather than with a click.
  SquareWave wave(kRate, kVolume);
  wave.Queue({100, 1000, 100});
  std::vector<std::int16_t> out(static_cast<std::size_t>(S(100) + 200));
  const std::int64_t from = S(1050);
  wave.Render(from, out);
  EXPECT_NE(out[0], 0);
  EXPECT_LT(std::abs(out[0]), 0.2 * kPlateau);
  EXPECT_NEAR(std::abs(out[20]), kPlateau, 1);
  const auto end = static_cast<std::size_t>(S(1100) - from);
  EXPECT_NE(out[end - 1], 0);
  for (std::size_t i = end; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

TEST(SquareWave, TheLevelFollowsTheVolumeAndNeverClips) {
  // The flat level of a 100 Hz tone is the volume's share of kFullLevel;
  // the band-limited edges overshoot it by about a sixth.
  for (const int volume : {0, 20, 50, 100}) {
    const std::vector<std::int16_t> out = RenderTones({{100, 5, 16}}, S(30), volume);
    const double level = kFullLevel * volume / 100.0;
    EXPECT_EQ(out[static_cast<std::size_t>(S(5) + 100)], level) << volume;
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_LE(*high, 1.2 * level) << volume;
    EXPECT_GE(*low, -1.2 * level) << volume;
  }
  // At full volume no pitch reaches the 16-bit limits, not even where only
  // the fundamental, 4/pi of the flat level, is left.
  for (const int frequency : {37, 100, 1000, 5000, 8001, 12000, 14000, 16000, 23000}) {
    const std::vector<std::int16_t> out = RenderTones({{frequency, 5, 30}}, S(40), 100);
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_LT(*high, 32767) << frequency;
    EXPECT_GT(*low, -32767) << frequency;
  }
}

}  // namespace
}  // namespace velm
