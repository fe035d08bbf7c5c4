// One notice per alarm: the passes of one alarm, back to back, begin it
// once; a call after a longer gap begins the next.
#include "driver/alarm_episode.h"

#include <gtest/gtest.h>

#include "support/time_units.h"

namespace velm {
namespace {

using test::kSec;

TEST(AlarmEpisode, BackToBackPassesAreOneAlarmAndAGapBeginsTheNext) {
  struct Call {
    std::int64_t at_ns;
    bool begins;
  };
  AlarmEpisode episode;
  for (const Call& c : {Call{100 * kSec, true},        // the first pass
                        Call{106'600'000'000, false},  // 6.6 s later: the same alarm
                        Call{113'200'000'000, false},
                        Call{113'200'000'000 + AlarmEpisode::kGapNs, false},  // just within
                        Call{113'200'000'000 + 2 * AlarmEpisode::kGapNs + 1, true},
                        Call{86'400 * kSec, true}}) {  // the next day's alarm
    SCOPED_TRACE(c.at_ns);
    EXPECT_EQ(episode.Begins(c.at_ns), c.begins);
  }
}

}  // namespace
}  // namespace velm
