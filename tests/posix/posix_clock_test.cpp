// The real platform's clocks: local time of day in the time zone (following
// a change of zone), and a monotonic clock from the platform's start.
#include "posix/posix_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/time_units.h"

namespace velm {
namespace {

// Sets TZ for the test's duration.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Zone(const char* tz) { setenv("TZ", tz, 1); }

  // Nanoseconds since UTC midnight, shifted by `offset_s`, within a day.
  static std::int64_t UtcOfDayNs(std::int64_t offset_s) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t ns = (ts.tv_sec + offset_s) % kSecondsPerDay * kNsPerSecond + ts.tv_nsec;
    return ns % kNsPerDay;
  }
  // Distance between two times of day, across midnight.
  static std::int64_t Apart(std::int64_t a, std::int64_t b) {
    const std::int64_t d = std::llabs(a - b);
    return std::min(d, kNsPerDay - d);
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(ZoneTest, TimeOfDayIsLocalTime) {
  for (const auto& [tz, offset_s] :
       {std::pair{"UTC0", 0}, {"IST-5:30", 19800}, {"HST10", -36000}}) {
    Zone(tz);
    PosixClock clock;
    const std::int64_t got = clock.LocalTimeOfDayNs();
    EXPECT_GE(got, 0) << tz;
    EXPECT_LT(got, kNsPerDay) << tz;
    EXPECT_LT(Apart(got, UtcOfDayNs(offset_s)), 100'000'000) << tz;
  }
}

TEST_F(ZoneTest, AChangeOfZoneShowsWithinASecond) {
  Zone("UTC0");
  PosixClock clock;
  EXPECT_LT(Apart(clock.LocalTimeOfDayNs(), UtcOfDayNs(0)), 100'000'000);
  Zone("IST-5:30");
  clock.SleepUntil(clock.MonotonicNs() + 1'050'000'000);  // the next second has begun
  EXPECT_LT(Apart(clock.LocalTimeOfDayNs(), UtcOfDayNs(19800)), 100'000'000);
}

TEST(PosixClock, MonotonicTimeStartsAtZeroAndNeverGoesBack) {
  PosixClock clock;
  std::int64_t last = clock.MonotonicNs();
  EXPECT_GE(last, 0);
  EXPECT_LT(last, kNsPerSecond);
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = clock.MonotonicNs();
    ASSERT_GE(now, last);
    last = now;
  }
  // A copy counts from the same zero.
  const PosixClock copy = clock;
  EXPECT_GE(copy.MonotonicNs(), last);
  EXPECT_LT(copy.MonotonicNs() - clock.MonotonicNs(), kNsPerSecond);
}

TEST(PosixClock, SleepUntilNeverReturnsEarly) {
  PosixClock clock;
  for (std::int64_t step : {0LL, 1LL, 300'000LL, 2'000'000LL}) {
    const std::int64_t deadline = clock.MonotonicNs() + step;
    clock.SleepUntil(deadline);
    EXPECT_GE(clock.MonotonicNs(), deadline) << step;
  }
}

TEST(PosixClock, SleepUntilAPastDeadlineReturnsAtOnce) {
  // Deadlines behind the present, down to one far before the clock's zero:
  // a sleep for the time between (or a retry that never ends) would take a
  // second at the least; returning at once takes microseconds.
  // Shared with the sleeper, which outlives the test if it never returns.
  const auto clock = std::make_shared<const PosixClock>();
  const std::int64_t now = clock->MonotonicNs();
  for (const std::int64_t deadline : {now, now - 1, now - kNsPerSecond, std::int64_t{-5},
                                      std::numeric_limits<std::int64_t>::min() / 2}) {
    SCOPED_TRACE(deadline);
    std::promise<std::int64_t> slept;
    std::future<std::int64_t> result = slept.get_future();
    std::thread([clock, deadline, promise = std::move(slept)]() mutable {
      const std::int64_t before = clock->MonotonicNs();
      clock->SleepUntil(deadline);
      promise.set_value(clock->MonotonicNs() - before);
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "it did not return";
    EXPECT_LT(result.get(), kNsPerSecond);
  }
}

}  // namespace
}  // namespace velm
