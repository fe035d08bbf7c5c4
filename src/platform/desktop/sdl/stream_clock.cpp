// Anchoring the sound device's blocks to the monotonic clock.
#include "platform/desktop/sdl/stream_clock.h"

#include "base/time_units.h"
#include "console/sound/sample_time.h"
#include "console/sound/tone_queue.h"

namespace velm {

StreamClock::StreamClock(int rate, int block_frames, std::int64_t lag_ns)
    : rate_(rate), block_frames_(block_frames), lag_ns_(lag_ns) {}

std::int64_t StreamClock::LagFor(int rate, int block_frames) {
  return 2 * static_cast<std::int64_t>(block_frames) * kNsPerSecond / rate + 5 * kNsPerMillisecond;
}

std::int64_t StreamClock::Place(std::int64_t now_ns, int frames) {
  const std::int64_t expected = SampleAtNs(now_ns - lag_ns_, rate_);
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
