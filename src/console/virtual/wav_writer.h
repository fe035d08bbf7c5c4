// WAV files of the speaker: 16-bit PCM, mono, little-endian, in the plain
// 44-byte RIFF layout (fmt chunk, then data chunk).
//
// The writer takes a byte sink and pulls the samples from a source in
// blocks, so an hour of sound goes to a file without being held in memory.
// A RIFF file counts its bytes in 32 bits, which limits one file to
// kMaxWavSamples samples (about 12.4 hours at 48000 Hz).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "console/tone_queue.h"
#include "console/virtual/byte_sink.h"

namespace velm {

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::int64_t kMaxWavSamples = (0xFFFFFFFFLL - 36) / 2;

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills `out` with the samples from `first_sample` on (SquareWave::Render
// has this shape).
using SampleSource = std::function<void(std::int64_t first_sample, std::span<std::int16_t> out)>;

// Writes a WAV of `sample_count` samples at `sample_rate` Hz from `source`.
// Throws WavError for a count beyond kMaxWavSamples or a rate that is not
// positive, before anything is written.
void WriteWav(const ByteSink& sink, int sample_rate, std::int64_t sample_count,
              const SampleSource& source);
// The same from samples in memory.
[[nodiscard]] std::vector<std::uint8_t> EncodeWav(int sample_rate,
                                                  std::span<const std::int16_t> samples);

// How many samples a recording's sound takes at `sample_rate`: from sample 0
// (the start of the run, grid boundary 0) to the end of the run at
// `end_ns`, or to the end of the last tone when that is later.
[[nodiscard]] std::int64_t ToneLogSampleCount(std::span<const Tone> tones, std::int64_t end_ns,
                                              int sample_rate);

// The speaker of a recording as a WAV: the tones rendered by SquareWave at
// kSampleRate and the default volume (kDefaultVolumePercent, never
// VELM_VOLUME, so a recording does not depend on the environment), for
// `sample_count` samples from sample 0.
void WriteToneLogWav(std::span<const Tone> tones, std::int64_t sample_count, const ByteSink& sink);

}  // namespace velm
