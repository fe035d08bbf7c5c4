// The WAV writer and the rendering of a tone log into one.
#include "record/wav_writer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <utility>

#include "base/time_units.h"
#include "console/sound/square_wave.h"
#include "console/sound/volume.h"

namespace velm {

namespace {

constexpr std::int64_t kBlockSamples = 8192;
// How far behind the tones' boundary a stream renders: 100 ms, far more
// than the wave's look-ahead and block.
constexpr std::int64_t kSafeMarginSamples = kSampleRate / 10;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

std::array<std::uint8_t, kWavHeaderBytes> Header(int sample_rate, std::int64_t sample_count) {
  constexpr std::uint32_t kChannels = 1;
  constexpr std::uint32_t kBytesPerSample = 2;
  const auto data_bytes = static_cast<std::uint32_t>(sample_count * kBytesPerSample);
  const auto rate = static_cast<std::uint32_t>(sample_rate);
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  std::copy_n("RIFF", 4, h.begin());
  Put32(&h[4], 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  Put32(&h[16], 16);  // size of the fmt chunk
  Put16(&h[20], 1);   // PCM
  Put16(&h[22], kChannels);
  Put32(&h[24], rate);
  Put32(&h[28], rate * kChannels * kBytesPerSample);  // bytes per second
  Put16(&h[32], kChannels * kBytesPerSample);         // bytes per frame
  Put16(&h[34], 8 * kBytesPerSample);                 // bits per sample
  std::copy_n("data", 4, h.begin() + 36);
  Put32(&h[40], data_bytes);
  return h;
}

void CheckSampleCount(std::int64_t sample_count) {
  if (sample_count < 0 || sample_count > kMaxWavSamples) {
    throw WavError("the sound is too long for a WAV file (" + std::to_string(sample_count) +
                   " samples, at most " + std::to_string(kMaxWavSamples) + ")");
  }
}

}  // namespace

void WriteWav(const ByteSink& sink, int sample_rate, std::int64_t sample_count,
              const SampleSource& source) {
  if (sample_rate <= 0) throw WavError("a WAV needs a positive sample rate");
  CheckSampleCount(sample_count);
  const auto header = Header(sample_rate, sample_count);
  sink(header);
  std::vector<std::int16_t> samples(
      static_cast<std::size_t>(std::min(sample_count, kBlockSamples)));
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::int64_t first = 0; first < sample_count; first += kBlockSamples) {
    const auto n = static_cast<std::size_t>(std::min(kBlockSamples, sample_count - first));
    const std::span<std::int16_t> block(samples.data(), n);
    source(first, block);
    for (std::size_t i = 0; i < n; ++i) Put16(&bytes[2 * i], static_cast<std::uint16_t>(block[i]));
    sink(std::span<const std::uint8_t>(bytes.data(), 2 * n));
  }
}

std::vector<std::uint8_t> EncodeWav(int sample_rate, std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out;
  WriteWav(AppendTo(out), sample_rate, static_cast<std::int64_t>(samples.size()),
           [samples](std::int64_t first, std::span<std::int16_t> block) {
             std::copy_n(samples.begin() + first, block.size(), block.begin());
           });
  return out;
}

std::int64_t RunSampleCount(std::int64_t end_ns, int sample_rate) {
  // Samples i with i / rate < end: ceil(end * rate / 1e9), without overflow.
  const std::int64_t whole = end_ns / kNsPerSecond;
  const std::int64_t part = end_ns % kNsPerSecond;
  return whole * sample_rate + (part * sample_rate + kNsPerSecond - 1) / kNsPerSecond;
}

std::int64_t ToneLogSampleCount(std::span<const Tone> tones, std::int64_t end_ns, int sample_rate) {
  std::int64_t count = RunSampleCount(end_ns, sample_rate);
  for (const Tone& tone : tones) count = std::max(count, SampleOfGrid(tone.end(), sample_rate));
  return std::max<std::int64_t>(count, 0);
}

void WriteToneLogWav(std::span<const Tone> tones, std::int64_t sample_count, const ByteSink& sink) {
  ToneLogWavStream stream(sink, {}, sample_count);
  for (const Tone& tone : tones) stream.Add(tone);
  stream.Finish(0);
}

std::int64_t MostSamplesOfRun(std::int64_t until_ns, int sample_rate) {
  return std::max(RunSampleCount(until_ns, sample_rate),
                  SampleOfGrid(GridAt(until_ns) + 1, sample_rate));
}

ToneLogWavStream::ToneLogWavStream(ByteSink sink, Patch patch, std::int64_t announced_samples)
    : sink_(std::move(sink)),
      patch_(std::move(patch)),
      announced_(announced_samples),
      wave_(kSampleRate, kDefaultVolumePercent),
      samples_(kBlockSamples),
      bytes_(2 * kBlockSamples) {
  CheckSampleCount(announced_);
  sink_(Header(kSampleRate, patch_ ? 0 : announced_));
}

void ToneLogWavStream::Add(const Tone& tone) {
  wave_.Queue(tone);
  last_tone_end_ = std::max(last_tone_end_, SampleOfGrid(tone.end(), kSampleRate));
}

void ToneLogWavStream::Through(std::int64_t boundary) {
  // Well clear of what the wave looks ahead at, so no tone still to come
  // could have changed a sample written.
  RenderTo(std::min(SampleOfGrid(boundary, kSampleRate) - kSafeMarginSamples,
                    patch_ ? INT64_MAX : announced_));
}

void ToneLogWavStream::Finish(std::int64_t end_ns) {
  const std::int64_t count =
      patch_ ? std::max(RunSampleCount(end_ns, kSampleRate), last_tone_end_) : announced_;
  CheckSampleCount(count);
  RenderTo(count);
  if (patch_) patch_(0, Header(kSampleRate, count));
}

void ToneLogWavStream::RenderTo(std::int64_t end_sample) {
  while (rendered_ < end_sample) {
    const auto n = static_cast<std::size_t>(std::min(kBlockSamples, end_sample - rendered_));
    const std::span<std::int16_t> block(samples_.data(), n);
    wave_.Render(rendered_, block);
    for (std::size_t i = 0; i < n; ++i) Put16(&bytes_[2 * i], static_cast<std::uint16_t>(block[i]));
    sink_(std::span<const std::uint8_t>(bytes_.data(), 2 * n));
    rendered_ += static_cast<std::int64_t>(n);
  }
}

}  // namespace velm
