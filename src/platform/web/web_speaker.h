// The page's speaker: the tone queue's tones rendered with the native
// speakers' band-limited square wave and played through Web Audio.
//
// Each stretch of rendered samples becomes an AudioBuffer started on the
// AudioContext's timeline at the time of its first sample: sample s of the
// grid (SampleOfGrid at the context's rate) plays kLeadSeconds (20 ms)
// after its moment on the monotonic clock, the two clocks tied together when
// a sound starts the suspended context again (and kept while it runs). A
// tone is rendered whole when it is queued, in one buffer: its samples up
// to its end less the renderer's look-ahead are final; the rest (the wave's
// last edge and its fade) is rendered as if nothing joined it, from a copy
// of the wave taken where the final samples end. A tone queued close
// enough to change that tail takes it back: the tail's sound is stopped
// where the final samples end, the copy becomes the wave again, and the new
// tone's buffer goes on from there. So a lone tick is one buffer and the
// page needs no wake-up to end it.
//
// Sound needs the browser's permission (a key or a click); until the page
// has it, tones are rendered but not played. Once allowed, the context is
// suspended as soon as its last sound has ended and resumed for the next: a
// running context renders silence 375 times a second, which cost a quiet
// page five times a plain page's CPU. A suspended context's time stands
// still: the page waits out a sound's lead with the context suspended and
// resumes it as the sound is due.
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
  // The monotonic time at which the last queued tone ends (0 before any).
  [[nodiscard]] std::int64_t SoundEndNs() const { return sound_end_ns_; }
  // Stops every sound at once and closes the context.
  void Close();

 private:
  // Renders the final samples from rendered_ to `final_end` and the tail
  // after them to `tail_end`, and schedules both in one buffer.
  void RenderAhead(std::int64_t final_end, std::int64_t tail_end, std::int64_t now_ns);
  // Takes back the tail played ahead, if any: when `keep` it stands (the
  // wave has rendered it and goes on after it); otherwise its sound stops
  // where the final samples end and the wave goes back there.
  void SettleTail(bool keep);

  int rate_ = 0;  // the context's sample rate; 0 without Web Audio
  std::optional<SquareWave> wave_;
  std::int64_t rendered_ = 0;  // the first sample not yet final
  // The tail rendered ahead, from rendered_ to tail_end_ (none when equal),
  // and the wave as it was at rendered_, before the tail.
  std::int64_t tail_end_ = 0;
  std::optional<SquareWave> before_tail_;
  std::int64_t sound_end_ns_ = 0;
  std::int64_t played_until_ = -1;  // the sample after the last one played
  std::vector<std::int16_t> samples_;
};

}  // namespace velm
