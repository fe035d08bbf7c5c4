// Sample positions on the monotonic clock: sample s of a sound at `rate`
// samples a second lies at s / rate seconds after the clock's zero (the tone
// grid's zero), as the speakers count their streams.
#pragma once

#include <cstdint>

namespace velm {

// The sample at or before monotonic time `ns`.
[[nodiscard]] std::int64_t SampleAtNs(std::int64_t ns, int rate);

// The first nanosecond at which SampleAtNs gives `sample`.
[[nodiscard]] std::int64_t NsOfSample(std::int64_t sample, int rate);

}  // namespace velm
