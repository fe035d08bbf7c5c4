// The speaker's sound: renders the tone timer's tones as a band-limited
// square wave, as samples at a fixed rate.
//
// Sample 0 lies at grid boundary 0; a tone from boundary s for n units
// covers samples SampleOfGrid(s) to SampleOfGrid(s + n), so every tone lasts
// its thirty-seconds exactly on average. The oscillator's phase runs on
// from one tone to the next, so consecutive tones join into one smooth
// glide. The same renderer feeds the real sound device and velm-record's
// WAV, so both carry the same sound.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "console/tone_queue.h"

namespace velm {

inline constexpr int kSampleRate = 48000;

// The default level, as a percentage of full scale, and the level that the
// VELM_VOLUME variable (0-100) asks for, or the default when it is unset or
// malformed.
inline constexpr int kDefaultVolumePercent = 25;
[[nodiscard]] int VolumeFromEnvironment();

class SquareWave {
 public:
  // `volume_percent` 0-100 scales the wave's peak.
  SquareWave(int sample_rate, int volume_percent);

  // Tones arrive in order of start and never overlap.
  void Queue(const Tone& tone);
  // From boundary `at` on, nothing sounds: cuts the tone sounding then and
  // drops the later ones.
  void SilenceFrom(std::int64_t at);

  // Fills `out` with the samples from `first_sample` on. Successive calls
  // normally continue where the last ended; a call that starts elsewhere
  // (the device fell behind or ran ahead) is rendered from there, the phase
  // continuing.
  void Render(std::int64_t first_sample, std::span<std::int16_t> out);

  // Samples after which nothing queued sounds any more.
  [[nodiscard]] std::int64_t EndSample() const;

 private:
  int rate_;
  float amplitude_;
  std::deque<Tone> tones_;
  double phase_ = 0;  // 0-1, the oscillator's position in its period
};

}  // namespace velm
