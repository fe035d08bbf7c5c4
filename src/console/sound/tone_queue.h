// The tone timer: its grid of thirty-seconds of a clock tick and the queue
// of tones it plays.
//
// A clock tick is 65536 / 1193182 s, so one grid unit is 2048 / 1193182 s
// (about 1.716 ms). Grid boundary k lies at k units after the timer's zero.
// This model is pure: it is told the last boundary passed ("now") and decides
// when a queued tone starts and whether a request must wait, exactly as the
// console's background tone player did. Platforms only sound what it decides.
#pragma once

#include <cstdint>
#include <deque>

#include "base/time_units.h"

namespace velm {

inline constexpr std::int64_t kPitClockHz = 1193182;

// The last grid boundary at or before `ns`.
[[nodiscard]] std::int64_t GridAt(std::int64_t ns);
// The first nanosecond at or after grid boundary `k` (GridAt of it is k).
[[nodiscard]] std::int64_t NsOfGrid(std::int64_t k);
// The first sample, at `rate` samples a second, at or after boundary `k`.
// Tones rendered from SampleOfGrid(start) to SampleOfGrid(start + length)
// last exactly their thirty-seconds on average, fractions carried.
[[nodiscard]] std::int64_t SampleOfGrid(std::int64_t k, std::int64_t rate);

// How many thirty-seconds a PlayTone duration (in clock ticks) sounds:
// r = 22 x duration rounded half to even, then floor(3r / 2).
// 0.05 -> 1, 0.1 -> 3, 0.5 -> 16, 6 -> 198; below about 0.0227 -> 0.
[[nodiscard]] std::int64_t ToneUnits(float duration_ticks);

struct Tone {
  int frequency = 0;        // Hz
  std::int64_t start = 0;   // grid boundary at which it begins to sound
  std::int64_t length = 0;  // thirty-seconds
  [[nodiscard]] std::int64_t end() const { return start + length; }
  friend bool operator==(const Tone&, const Tone&) = default;
};

class ToneQueue {
 public:
  // Whether a request made after boundary `now` must wait: two or more
  // queued tones have not started, or the sounding tone has two or more
  // thirty-seconds left.
  [[nodiscard]] bool MustWait(std::int64_t now) const;
  // The first boundary at or after `now` at which MustWait is false.
  [[nodiscard]] std::int64_t FreeAt(std::int64_t now) const;
  // Queues a tone of `length` thirty-seconds: it starts at the next boundary
  // when the player is idle, else right after the last queued tone.
  Tone Append(int frequency, std::int64_t length, std::int64_t now);
  // Silences the speaker: the tone sounding after `now` stops at boundary
  // now + 1 and every tone not yet started is dropped. Returns that boundary.
  std::int64_t Silence(std::int64_t now);
  // True when no tone sounds or waits after boundary `now`.
  [[nodiscard]] bool Idle(std::int64_t now) const;

 private:
  void Retire(std::int64_t now) const;
  mutable std::deque<Tone> tones_;  // not yet ended, in order
};

}  // namespace velm
