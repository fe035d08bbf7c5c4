// The speaker's sound: the tone timer's tones rendered as a band-limited
// square wave at a fixed sample rate, for the sound device and the WAV alike.
//
// A tone from boundary s for n units covers samples SampleOfGrid(s) to
// SampleOfGrid(s + n); consecutive tones join in phase, a tone after a
// silence starts at the top of its wave, and between tones the output is
// exact zero. Render reads kLookaheadSamples ahead, so a tone that is to
// join the one before must be queued before rendering comes that close.
// Not thread-safe; Render neither allocates nor makes system calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "console/sound/band_limited_step.h"
#include "console/sound/tone_queue.h"

namespace velm {

inline constexpr int kSampleRate = 48000;

// The wave's flat level at volume 100. The band-limited wave peaks above
// its flat level (by up to 4/pi, where only the fundamental is left), so
// this leaves that much room below 16-bit full scale: it never clips.
inline constexpr float kFullLevel = 25600.0f;

class SquareWave {
 public:
  // How far past its last sample Render looks at the queued tones.
  static constexpr int kLookaheadSamples = BandLimitedStep::kHalfWidth;

  // `volume_percent` 0-100 scales the wave's flat level (of kFullLevel).
  SquareWave(int sample_rate, int volume_percent);

  // Tones arrive in order of start and never overlap.
  void Queue(const Tone& tone);
  // From boundary `at` on, nothing sounds: cuts the tone sounding then and
  // drops the later ones. When the rendering has already reached that point
  // in a sounding tone, the tone stops a few samples after the rendering,
  // faded.
  void SilenceFrom(std::int64_t at);

  // Fills `out` with the samples from `first_sample` on. Successive calls
  // normally continue where the last ended; a call that starts elsewhere
  // (the device fell behind or ran ahead) is rendered from there, the phase
  // continuing, a tone in progress there fading in. Samples before 0 (a
  // stream that reaches back before the grid's zero) are silence.
  void Render(std::int64_t first_sample, std::span<std::int16_t> out);

  // Samples after which nothing queued sounds any more.
  [[nodiscard]] std::int64_t EndSample() const { return end_sample_; }

 private:
  // A tone as the samples it covers.
  struct Span {
    int frequency = 0;
    std::int64_t first = 0;
    std::int64_t end = 0;
  };
  // A change of the wave, in time order: an edge of the square (drawn as a
  // band-limited step) or the start or end of a sounding run (faded).
  struct Event {
    enum class Kind : std::uint8_t { kEdge, kOnset, kStop };
    std::int64_t sample = 0;  // the first sample at which the change holds
    float lead = 0;           // how long before that sample it falls, 0-1
    float delta = 0;          // edges: the jump (+-2); onsets: the level (+-1)
    Kind kind = Kind::kEdge;
  };
  static constexpr std::size_t kEventCapacity = 256;  // a power of two
  static constexpr int kBlock = 64;                   // samples rendered per look ahead

  [[nodiscard]] bool Audible(const Span& span) const;
  // Makes every event before sample `horizon` known.
  void Generate(std::int64_t horizon);
  void StartRun(std::int64_t sample, double phase, int frequency);
  // Starts over at `sample`, the phase kept.
  void Resync(std::int64_t sample);
  void RenderBlock(std::int64_t first, std::span<std::int16_t> out);

  Event& At(std::size_t i) { return events_[(head_ + i) & (kEventCapacity - 1)]; }
  void PushEvent(const Event& event);
  void PopFront();

  int rate_;
  float amplitude_;
  int fade_;  // samples of fade where a silence begins or ends
  BandLimitedStep step_;
  std::array<float, BandLimitedStep::kHalfWidth> ramp_{};

  std::deque<Span> tones_;  // from the one the generator is in or at
  std::int64_t end_sample_ = 0;

  // The generator: every event before gen_time_ is in events_. Within a run
  // the phase (in periods, unwrapped) at sample origin_ is phase0_, and the
  // next edge to come is the one at phase next_edge_ / 2.
  std::size_t gen_index_ = 0;  // the tone it is in, or the next
  bool in_tone_ = false;
  std::int64_t gen_time_ = 0;
  std::int64_t origin_ = 0;
  double phase0_ = 0;
  double increment_ = 0;  // periods per sample
  std::int64_t next_edge_ = 1;
  double phase_ = 0;  // 0-1, where the last run left the oscillator

  // The events still reaching the samples to come, oldest first; the first
  // applied_ of them have been applied to level_.
  std::array<Event, kEventCapacity> events_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t applied_ = 0;

  // The renderer.
  std::int64_t rendered_until_ = 0;  // the sample the next Render continues from
  float level_ = 0;                  // the square before band-limiting: -1, 0, +1
  bool open_ = false;                // a run sounds
  std::int64_t onset_ = 0;           // where the run (or its fade-in) began
};

}  // namespace velm
