// Sample positions on the monotonic clock, exact over the 64-bit range.
#include "console/sound/sample_time.h"

#include "base/mul_div.h"
#include "base/time_units.h"
#include "console/sound/tone_queue.h"

namespace velm {

std::int64_t SampleAtNs(std::int64_t ns, int rate) { return FloorMulDiv(ns, rate, kNsPerSecond); }

std::int64_t NsOfSample(std::int64_t sample, int rate) {
  return CeilMulDiv(sample, kNsPerSecond, rate);
}

}  // namespace velm
