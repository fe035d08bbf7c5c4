// The chime and the alarm: fixed sequences of tone requests, with the random
// pitches drawn from the console's one random sequence.
#include "effects/effects.h"

#include "base/rounding.h"

namespace velm {

namespace {

constexpr float kChimeShortDuration = 0.5f;  // sounds 16/32 tick
constexpr float kChimeBodyDuration = 6.0f;   // sounds 198/32 tick
constexpr float kRiseDuration = 0.05f;       // sounds 1/32 tick
constexpr float kWarbleDuration = 0.1f;      // sounds 3/32 tick
constexpr float kSweepDuration = 0.1f;       // sounds 3/32 tick

constexpr int kChimeOpeningPitch = 100;
constexpr int kChimeEndingPitch = 150;
constexpr int kChimeEndingTones = 10;
constexpr int kAlarmCycles = 4;
constexpr int kWarbleTones = 40;
constexpr int kRiseSteps = 100;
constexpr int kSweepLow = 100;
constexpr int kSweepHigh = 5000;
constexpr int kSweepStep = 10;

// A random value has 24 fraction bits, so base + spread x r is exact in
// double precision; only r = 0.5 lands on a half, which goes to the even
// neighbour.
int RandomPitch(double base, double spread, float r) {
  return static_cast<int>(RoundHalfEven(base + spread * static_cast<double>(r)));
}

}  // namespace

void SoundEffects::PlayChime() {
  console_.PlayTone(kChimeOpeningPitch, kChimeShortDuration);
  const float r = console_.NextRandom();
  console_.PlayTone(RandomPitch(236.0, 1.0, r), kChimeBodyDuration);
  for (int i = 0; i < kChimeEndingTones; ++i) {
    console_.PlayTone(kChimeEndingPitch, kChimeShortDuration);
  }
}

void SoundEffects::PlayAlarm() {
  for (int cycle = 0; cycle < kAlarmCycles; ++cycle) {
    for (int i = 0; i < kWarbleTones; ++i) {
      const float r = console_.NextRandom();
      console_.PlayTone(RandomPitch(2000.0, 121.0, r), kWarbleDuration);
    }
    for (int c = 1; c <= kRiseSteps; ++c) console_.PlayTone(1000 + 10 * c, kRiseDuration);
  }
  for (int f = kSweepLow; f <= kSweepHigh; f += kSweepStep) console_.PlayTone(f, kSweepDuration);
  for (int f = kSweepHigh; f >= kSweepLow; f -= kSweepStep) console_.PlayTone(f, kSweepDuration);
}

}  // namespace velm
