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

#include "console/sound/square_wave.h"
#include "console/sound/tone_queue.h"
#include "record/byte_sink.h"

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

// The samples a recording's sound takes when the run ends at `end_ns` and
// nothing sounds after: from sample 0 to the first sample at or after it.
[[nodiscard]] std::int64_t RunSampleCount(std::int64_t end_ns, int sample_rate);
// The most samples a recording stopped by `until_ns` can take: the run ends
// by then, and the silence at its end lets the sounding tone go on to the
// next grid boundary at most.
[[nodiscard]] std::int64_t MostSamplesOfRun(std::int64_t until_ns, int sample_rate);

// The speaker of a recording as a WAV: the tones rendered by SquareWave at
// kSampleRate and the default volume (kDefaultVolumePercent, never
// VELM_VOLUME, so a recording does not depend on the environment), for
// `sample_count` samples from sample 0.
void WriteToneLogWav(std::span<const Tone> tones, std::int64_t sample_count, const ByteSink& sink);

// The same written as the run goes, so that a long recording costs no
// memory: tones arrive in order as they become final (see
// VirtualPlatform::OnFinalTones), the samples that no tone still to come
// can touch are written at once, and Finish writes the rest.
//
// The header holds the sizes, which a stream must have right from its
// first byte. Given `patch` (the output can go back), the header is written
// with the sizes of an empty sound and `patch` corrects it at the end, so
// the WAV lasts exactly as the run did. Without it the header announces
// `announced_samples` (MostSamplesOfRun of --until) and Finish fills a run
// that ended sooner with silence up to that length.
class ToneLogWavStream {
 public:
  using Patch = std::function<void(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;
  // Throws WavError when `announced_samples` is beyond kMaxWavSamples.
  ToneLogWavStream(ByteSink sink, Patch patch, std::int64_t announced_samples);

  // The next tone of the log, final.
  void Add(const Tone& tone);
  // Every tone sounding before grid boundary `boundary` has been added.
  void Through(std::int64_t boundary);
  // Writes the rest: up to the end of the run at `end_ns` or of the last
  // tone, whichever is later; or, announced, exactly the announced length
  // (a sound running past it is cut there). Throws WavError for a sound
  // beyond what a WAV can hold.
  void Finish(std::int64_t end_ns);

 private:
  void RenderTo(std::int64_t end_sample);

  ByteSink sink_;
  Patch patch_;
  std::int64_t announced_;
  SquareWave wave_;
  std::int64_t rendered_ = 0;
  std::int64_t last_tone_end_ = 0;  // in samples
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace velm
