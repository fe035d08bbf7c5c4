// Anchoring the sound device's blocks to the monotonic clock.
#include "console/sdl/stream_clock.h"

#include "console/tone_queue.h"

namespace velm {

namespace {

__extension__ typedef __int128 Wide;

// The sample at or before monotonic time `ns`.
std::int64_t SampleAt(std::int64_t ns, int rate) {
  const Wide product = static_cast<Wide>(ns) * rate;
  Wide q = product / kNsPerSecond;
  if (product % kNsPerSecond != 0 && product < 0) --q;
  return static_cast<std::int64_t>(q);
}

}  // namespace

StreamClock::StreamClock(int rate, int block_frames, std::int64_t lag_ns)
    : rate_(rate), block_frames_(block_frames), lag_ns_(lag_ns) {}

std::int64_t StreamClock::LagFor(int rate, int block_frames) {
  return 2 * static_cast<std::int64_t>(block_frames) * kNsPerSecond / rate + 5'000'000;
}

void StreamClock::ResumeAt(std::int64_t sample) {
  next_ = sample;
  ++anchor_count_;
}

std::int64_t StreamClock::DueAt(std::int64_t sample) const {
  // The first nanosecond whose sample (rounded down) is `sample`.
  const Wide product = static_cast<Wide>(sample) * kNsPerSecond;
  Wide q = product / rate_;
  if (product % rate_ != 0 && product > 0) ++q;
  return static_cast<std::int64_t>(q) + lag_ns_;
}

std::int64_t StreamClock::Place(std::int64_t now_ns, int frames) {
  const std::int64_t expected = SampleAt(now_ns - lag_ns_, rate_);
  const std::int64_t drift = next_ - expected;
  if (anchor_count_ == 0 || drift > block_frames_ || drift < -block_frames_) {
    next_ = expected;
    ++anchor_count_;
  }
  const std::int64_t first = next_;
  next_ += frames;
  return first;
}

}  // namespace velm
