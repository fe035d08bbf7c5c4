// The page's speaker: the tone queue's tones rendered with the native
// speakers' band-limited square wave and played through Web Audio.
//
// Each stretch of rendered samples becomes an AudioBuffer started on the
// AudioContext's timeline at the time of its first sample: sample s of the
// grid (SampleOfGrid at the context's rate) plays kLeadSeconds (20 ms)
// after its moment on the monotonic clock, the two clocks tied together whenever a
// run of sound begins after silence. A tone's samples up to its end less the
// renderer's look-ahead are rendered when it is queued; the rest (the
// wave's last edge and its fade) once nothing can join it any more, at
// FlushDueNs, which the platform's wait wakes for.
//
// Sound needs the browser's permission (a key or a click); until the page
// has it, tones are rendered but not played. Once allowed, the context is
// suspended as soon as its last sound has ended and resumed for the next: a
// running context renders silence 375 times a second, which cost a quiet
// page five times a plain page's CPU; resumed, the sound is heard its lead
// after the context runs again, as a suspended context's time stands still.
// A browser without Web Audio gives a silent speaker and one line in its
// console.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/sound/square_wave.h"
#include "console/sound/tone_queue.h"

namespace velm {

class WebSpeaker {
 public:
  WebSpeaker();

  void Queue(const Tone& tone, std::int64_t now_ns);
  void SilenceFrom(std::int64_t at, std::int64_t now_ns);
  // Renders what has become final by `now_ns` (the monotonic clock).
  void Flush(std::int64_t now_ns);
  // When Flush next has something to do, if ever.
  [[nodiscard]] std::optional<std::int64_t> FlushDueNs() const;
  // The monotonic time at which the last queued tone ends (0 before any).
  [[nodiscard]] std::int64_t SoundEndNs() const { return sound_end_ns_; }
  // Stops every sound at once and closes the context.
  void Close();

 private:
  // Renders samples rendered_ to `until` and schedules them.
  void RenderUntil(std::int64_t until, std::int64_t now_ns);

  int rate_ = 0;  // the context's sample rate; 0 without Web Audio
  std::optional<SquareWave> wave_;
  std::int64_t rendered_ = 0;      // the first sample not yet rendered
  std::int64_t queued_end_ = 0;    // the sample after which nothing queued sounds
  std::int64_t sound_end_ns_ = 0;
  std::optional<std::int64_t> flush_due_ns_;
  std::int64_t played_until_ = -1;  // the sample after the last one played
  std::vector<std::int16_t> samples_;
};

}  // namespace velm
