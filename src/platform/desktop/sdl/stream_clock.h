// Places the blocks that the sound device asks for on the tone timer's
// sample line, so that what is heard follows the monotonic clock.
//
// Sample s of the speaker's sound belongs to monotonic time s / rate (both
// count from the platform's zero, as the tone grid does). A block asked for
// at time t is rendered from the sample of t - lag on: a tone queued before
// its start is always rendered whole, and is heard lag plus the device's own
// buffering after its grid time. Blocks follow one another sample by
// sample; when the position has drifted from t - lag by more than one block
// (the device stalled, ran fast at start-up, or its clock runs apart from
// the monotonic one) it is re-anchored there. Pure arithmetic, no SDL and no
// clock reading of its own.
#pragma once

#include <cstdint>

namespace velm {

class StreamClock {
 public:
  // `block_frames` is the device's block size; `lag_ns` must exceed two
  // blocks so that a block rendered a block ahead still lies in the past.
  StreamClock(int rate, int block_frames, std::int64_t lag_ns);

  // The first sample of a block of `frames` asked for at monotonic `now_ns`.
  std::int64_t Place(std::int64_t now_ns, int frames);

  // The lag to use for a device block size: two blocks and 5 ms.
  [[nodiscard]] static std::int64_t LagFor(int rate, int block_frames);

  [[nodiscard]] std::int64_t lag_ns() const { return lag_ns_; }
  // The sample the next block continues from, unless it is re-anchored.
  [[nodiscard]] std::int64_t next() const { return next_; }
  // How often Place has re-anchored (the first placement included).
  [[nodiscard]] int anchor_count() const { return anchor_count_; }

 private:
  int rate_;
  int block_frames_;
  std::int64_t lag_ns_;
  std::int64_t next_ = 0;
  int anchor_count_ = 0;
};

}  // namespace velm
