// Samples on the monotonic clock: a sample's first nanosecond maps back to
// it and the nanosecond before to the sample before, on both sides of zero.
#include "console/sound/sample_time.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(SampleTime, ASamplesFirstNanosecondIsWhereItBegins) {
  constexpr int kRate = 48000;
  for (const std::int64_t sample : {-48'001LL, -1LL, 0LL, 1LL, 47'999LL, 48'001LL, 144'096LL}) {
    const std::int64_t ns = NsOfSample(sample, kRate);
    EXPECT_EQ(SampleAtNs(ns, kRate), sample) << sample;
    EXPECT_EQ(SampleAtNs(ns - 1, kRate), sample - 1) << sample;
  }
}

TEST(SampleTime, TimesRoundDownToTheirSample) {
  struct Case {
    std::int64_t ns;
    std::int64_t sample;
  };
  // One sample at 48 kHz is 20833.3 ns.
  for (const Case& c : {Case{0, 0}, Case{20'833, 0}, Case{20'834, 1}, Case{-1, -1},
                        Case{-20'833, -1}, Case{-20'834, -2}, Case{1'000'000'000, 48'000}}) {
    EXPECT_EQ(SampleAtNs(c.ns, 48000), c.sample) << c.ns;
  }
}

}  // namespace
}  // namespace velm
