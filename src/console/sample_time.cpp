// Sample positions on the monotonic clock, exact in 128-bit arithmetic.
#include "console/sample_time.h"

#include "console/tone_queue.h"

namespace velm {

namespace {
__extension__ typedef __int128 Wide;
}  // namespace

std::int64_t SampleAtNs(std::int64_t ns, int rate) {
  const Wide product = static_cast<Wide>(ns) * rate;
  Wide q = product / kNsPerSecond;
  if (product % kNsPerSecond != 0 && product < 0) --q;
  return static_cast<std::int64_t>(q);
}

std::int64_t NsOfSample(std::int64_t sample, int rate) {
  const Wide product = static_cast<Wide>(sample) * kNsPerSecond;
  Wide q = product / rate;
  if (product % rate != 0 && product > 0) ++q;
  return static_cast<std::int64_t>(q);
}

}  // namespace velm
