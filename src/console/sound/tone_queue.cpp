// The tone timer's grid in nanoseconds and samples, tone lengths in grid
// units, and the queue's rules: when a tone starts, when a request waits and
// until when.
#include "console/sound/tone_queue.h"

#include <algorithm>
#include <cstdint>

#include "base/mul_div.h"
#include "base/rounding.h"
#include "base/time_units.h"

namespace velm {

namespace {
// One grid unit is kGridNsNum / kGridNsDen nanoseconds.
constexpr std::int64_t kGridNsNum = 2048 * kNsPerSecond;
constexpr std::int64_t kGridNsDen = kPitClockHz;
}  // namespace

std::int64_t GridAt(std::int64_t ns) { return FloorMulDiv(ns, kGridNsDen, kGridNsNum); }

std::int64_t NsOfGrid(std::int64_t k) { return CeilMulDiv(k, kGridNsNum, kGridNsDen); }

std::int64_t SampleOfGrid(std::int64_t k, std::int64_t rate) {
  return CeilMulDiv(k, 2048 * rate, kPitClockHz);
}

std::int64_t ToneUnits(float duration_ticks) {
  const std::int64_t r = RoundHalfEven(22.0f * duration_ticks);
  return r <= 0 ? 0 : (3 * r) / 2;
}

void ToneQueue::Retire(std::int64_t now) const {
  while (!tones_.empty() && tones_.front().end() <= now) tones_.pop_front();
}

bool ToneQueue::Idle(std::int64_t now) const {
  Retire(now);
  return tones_.empty();
}

bool ToneQueue::MustWait(std::int64_t now) const {
  Retire(now);
  int not_started = 0;
  for (const Tone& t : tones_) {
    if (t.start > now) {
      ++not_started;
    } else if (t.end() - now >= 2) {
      return true;  // the sounding tone has two or more thirty-seconds left
    }
  }
  return not_started >= 2;
}

std::int64_t ToneQueue::FreeAt(std::int64_t now) const {
  // The answer is a boundary; the queue only changes at tone starts and the
  // "one left" points, so step through those candidates.
  ToneQueue future = *this;  // stepping ahead must not retire our own tones
  std::int64_t t = now;
  while (future.MustWait(t)) {
    std::int64_t next = INT64_MAX;
    for (const Tone& tone : future.tones_) {
      if (tone.start > t) next = std::min(next, tone.start);
      else next = std::min(next, tone.end() - 1);
    }
    t = next > t ? next : t + 1;
  }
  return t;
}

Tone ToneQueue::Append(int frequency, std::int64_t length, std::int64_t now) {
  Retire(now);
  const std::int64_t start = tones_.empty() ? now + 1 : tones_.back().end();
  Tone tone{frequency, start, length};
  tones_.push_back(tone);
  return tone;
}

std::int64_t ToneQueue::Silence(std::int64_t now) {
  tones_.clear();
  return now + 1;
}

}  // namespace velm
