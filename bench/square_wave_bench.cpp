// Times the square-wave renderer: the alarm's 1542 tones, and a whole day of
// ticks and tocks both as sounding samples only and as every sample of the
// day in sound-device buffers.
// Usage: square_wave_bench
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/time_units.h"
#include "console/sound/square_wave.h"
#include "console/sound/volume.h"

namespace {

using velm::SampleOfGrid;
using velm::SquareWave;
using velm::Tone;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The alarm's tones without their random warble pitches (the cost does not
// depend on them).
std::vector<Tone> AlarmTones() {
  std::vector<Tone> tones;
  std::int64_t at = 1;
  const auto add = [&](int frequency, std::int64_t length) {
    tones.push_back({frequency, at, length});
    at += length;
  };
  for (int cycle = 0; cycle < 4; ++cycle) {
    for (int i = 0; i < 40; ++i) add(2000 + (i * 37) % 122, 3);
    for (int c = 1; c <= 100; ++c) add(1000 + 10 * c, 1);
  }
  for (int f = 100; f <= 5000; f += 10) add(f, 3);
  for (int f = 5000; f >= 100; f -= 10) add(f, 3);
  return tones;
}

// One tick or tock a second for a day: 3/32 tick at 383 or 55 Hz.
std::vector<Tone> DayOfTicks() {
  std::vector<Tone> tones;
  for (std::int64_t s = 0; s < 86'400; ++s) {
    const std::int64_t at = velm::GridAt(s * velm::kNsPerSecond) + 1;
    tones.push_back({s % 2 == 0 ? 383 : 55, at, 3});
  }
  return tones;
}

}  // namespace

int main() {
  constexpr int kRate = velm::kSampleRate;
  {
    const std::vector<Tone> tones = AlarmTones();
    SquareWave wave(kRate, velm::kDefaultVolumePercent);
    for (const Tone& t : tones) wave.Queue(t);
    std::vector<std::int16_t> out(static_cast<std::size_t>(wave.EndSample()));
    const auto start = std::chrono::steady_clock::now();
    wave.Render(0, out);
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("alarm: %zu tones, %zu samples (%.2f s of sound) in %.2f ms\n", tones.size(),
                out.size(), static_cast<double>(out.size()) / kRate, took * 1e3);
  }
  {
    const std::vector<Tone> tones = DayOfTicks();
    SquareWave wave(kRate, velm::kDefaultVolumePercent);
    for (const Tone& t : tones) wave.Queue(t);
    std::vector<std::int16_t> out(512);
    std::int64_t samples = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Tone& t : tones) {
      const std::int64_t first = SampleOfGrid(t.start, kRate);
      const std::int64_t end = SampleOfGrid(t.end(), kRate);
      out.resize(static_cast<std::size_t>(end - first));
      wave.Render(first, out);
      samples += end - first;
    }
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("day of ticks, sounding samples only: %zu tones, %lld samples in %.2f ms\n",
                tones.size(), static_cast<long long>(samples), took * 1e3);
  }
  {
    const std::vector<Tone> tones = DayOfTicks();
    SquareWave wave(kRate, velm::kDefaultVolumePercent);
    for (const Tone& t : tones) wave.Queue(t);
    std::vector<std::int16_t> out(1024);
    const std::int64_t day = 86'400LL * kRate;
    long long sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t n = 0; n < day; n += static_cast<std::int64_t>(out.size())) {
      wave.Render(n, out);
      sum += out[0];
    }
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    std::printf(
        "day of ticks, every sample in 1024-sample buffers: %lld samples in %.2f s (%lld)\n",
        static_cast<long long>(day), took, sum);
  }
  return 0;
}
