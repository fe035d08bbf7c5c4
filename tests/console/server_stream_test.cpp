// The sound server stream's decisions: when a stream opens, where its sound
// lands once the server starts it, how it is fed, drained and closed, and
// what a tone queued while draining, a lost stream and the end do.
#include "console/server_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/sample_time.h"

namespace velm {
namespace {

using State = ServerStream::State;

constexpr int kRate = 48000;
constexpr std::int64_t kMs = 1'000'000;
constexpr ServerStream::Timing kTiming{kRate, 60 * kMs, 10 * kMs, 60 * kMs, 15 * kMs, 10 * kMs, 40 * kMs};

std::int64_t Sample(std::int64_t ns) { return SampleAtNs(ns, kRate); }

// A stream opened for a tone from 1 s to 1.005 s, ready 2 ms later and
// started by the server `start_delay` after that.
struct Opened {
  ServerStream stream{kTiming};
  std::int64_t start = Sample(1000 * kMs);
  std::int64_t end = Sample(1005 * kMs);
  ServerStream::Step started;

  explicit Opened(std::int64_t start_delay) {
    EXPECT_TRUE(stream.OnQueued(998 * kMs, start, end).open);
    EXPECT_EQ(stream.OnReady().silence, Sample(kTiming.prime_ns));
    started = stream.OnStarted(1000 * kMs + start_delay, end);
  }
};

TEST(ServerStream, OpensOnlyForTheFirstToneAndPrimesTheStream) {
  ServerStream stream(kTiming);
  EXPECT_EQ(stream.state(), State::kAsleep);
  EXPECT_TRUE(stream.OnQueued(0, 100, 200).open);
  EXPECT_EQ(stream.state(), State::kStarting);
  EXPECT_EQ(stream.OnQueued(1 * kMs, 200, 300), ServerStream::Step{});
  const ServerStream::Step ready = stream.OnReady();
  EXPECT_EQ(ready.silence, Sample(kTiming.prime_ns));
  EXPECT_EQ(ready.count, 0);
  EXPECT_EQ(stream.state(), State::kSounding);
  // Not started yet: no writing and no wake.
  EXPECT_EQ(stream.Feed(2 * kMs, 300), ServerStream::Step{});
}

TEST(ServerStream, TheFirstSoundLandsWhereTheStreamPlaysItsTime) {
  // How long after the grid time the server starts the stream, and whether
  // the tone is then still reached in time (else it plays late, whole, or
  // from where the stream can reach when it is further back than that).
  struct Case {
    std::int64_t start_delay;
    std::int64_t expected_late;  // how much later than the lag the tone is heard
  };
  for (const Case& c : {Case{1 * kMs, 0}, Case{30 * kMs, 0}, Case{50 * kMs, 0},
                        Case{60 * kMs, 10 * kMs}, Case{85 * kMs, 35 * kMs}}) {
    SCOPED_TRACE(c.start_delay);
    Opened opened(c.start_delay);
    const std::int64_t t_started = 1000 * kMs + c.start_delay;
    // The stream's sample 0 plays at t_started, so the stream's sample `at`
    // plays at t_started + at / rate: the tone's grid time plus the lag.
    std::vector<ServerStream::Step> writes;
    ServerStream::Step step = opened.started;
    std::int64_t now = t_started;
    for (int i = 0; i < 20 && !step.drain; ++i) {
      if (step.count > 0) writes.push_back(step);
      ASSERT_TRUE(step.wake_ns) << "a sounding stream without a wake";
      EXPECT_LE(*step.wake_ns - now, kTiming.feed_period_ns);
      now = std::max(*step.wake_ns, now);
      step = opened.stream.Feed(now, opened.end);
    }
    if (step.count > 0) writes.push_back(step);
    ASSERT_TRUE(step.drain);
    ASSERT_FALSE(writes.empty());
    ASSERT_TRUE(writes.front().at);
    EXPECT_EQ(writes.front().first, opened.start);
    const std::int64_t heard = t_started + NsOfSample(*writes.front().at, kRate);
    EXPECT_NEAR(heard, 1000 * kMs + kTiming.lag_ns + c.expected_late, 30'000);
    // Written whole, in order, each write after the first following on.
    std::int64_t next = opened.start;
    for (const ServerStream::Step& w : writes) {
      EXPECT_EQ(w.first, next);
      next += w.count;
      if (&w != &writes.front()) {
        EXPECT_FALSE(w.at);
      }
    }
    EXPECT_GE(next, opened.end);  // and the silence after it, up to the present's frontier
    EXPECT_EQ(opened.stream.state(), State::kDraining);
  }
}

TEST(ServerStream, AToneLongPastWhenTheStreamStartsIsNotMadeUpFor) {
  Opened opened(2000 * kMs);  // two seconds: the tone is over
  EXPECT_GE(opened.started.first, opened.end);
  EXPECT_TRUE(opened.started.drain);
  EXPECT_EQ(opened.stream.state(), State::kDraining);
}

TEST(ServerStream, WritesStayTheRenderLagBehindThePresent) {
  Opened opened(1 * kMs);
  const std::int64_t end = Sample(3000 * kMs);  // a long sound: the alarm
  std::int64_t now = 1001 * kMs;
  ServerStream::Step step = opened.stream.Feed(now, end);
  for (int i = 0; i < 100; ++i) {
    if (step.count > 0) {
      EXPECT_EQ(step.first + step.count, Sample(now - kTiming.render_lag_ns));
    }
    ASSERT_TRUE(step.wake_ns);
    now = *step.wake_ns;
    step = opened.stream.Feed(now, end);
  }
  EXPECT_EQ(opened.stream.state(), State::kSounding);
}

TEST(ServerStream, AToneWhileDrainingGoesOnInTheStreamOrOpensTheNext) {
  struct Case {
    // After the first tone's end on the grid; the stream holds sound until
    // the lag after it (the frontier a little past the end), and a write
    // must land the margin ahead.
    std::int64_t queued_after_end;
    bool goes_on;
  };
  for (const Case& c : {Case{20 * kMs, true}, Case{58 * kMs, false}, Case{900 * kMs, false}}) {
    SCOPED_TRACE(c.queued_after_end);
    Opened opened(1 * kMs);
    std::int64_t now = 1000 * kMs;
    ServerStream::Step step = opened.started;
    while (!step.drain) {
      now = *step.wake_ns;
      step = opened.stream.Feed(now, opened.end);
    }
    const std::int64_t queued = 1005 * kMs + c.queued_after_end;
    const std::int64_t start = Sample(queued + 2 * kMs);
    const ServerStream::Step next = opened.stream.OnQueued(queued, start, start + 240);
    EXPECT_EQ(next.cancel_drain, c.goes_on);
    EXPECT_FALSE(next.open);
    if (c.goes_on) {
      EXPECT_EQ(opened.stream.state(), State::kSounding);
      EXPECT_EQ(opened.stream.OnDrained(), ServerStream::Step{});  // a cancelled drain
    } else {
      EXPECT_EQ(opened.stream.state(), State::kDraining);
      const ServerStream::Step drained = opened.stream.OnDrained();
      EXPECT_TRUE(drained.close);
      EXPECT_TRUE(drained.open);
      EXPECT_EQ(opened.stream.state(), State::kStarting);
    }
  }
}

TEST(ServerStream, ClosesWhenDrainedAndStartsAfreshAfterALostStream) {
  Opened opened(1 * kMs);
  ServerStream::Step step = opened.started;
  while (!step.drain) step = opened.stream.Feed(*step.wake_ns, opened.end);
  EXPECT_EQ(opened.stream.OnDrained(), (ServerStream::Step{.close = true}));
  EXPECT_EQ(opened.stream.state(), State::kAsleep);
  EXPECT_TRUE(opened.stream.OnQueued(2000 * kMs, Sample(2002 * kMs), Sample(2007 * kMs)).open);
  EXPECT_EQ(opened.stream.OnLost(), ServerStream::Step{});
  EXPECT_EQ(opened.stream.state(), State::kAsleep);
  EXPECT_EQ(opened.stream.OnReady(), ServerStream::Step{});  // from the stream that was lost
  EXPECT_TRUE(opened.stream.OnQueued(3000 * kMs, Sample(3002 * kMs), Sample(3007 * kMs)).open);
}

TEST(ServerStream, TheEndWritesTheFadeAndDrainsAndOpensNothingMore) {
  struct Case {
    State before;
    bool close;
    bool drain;
  };
  for (const Case& c : {Case{State::kAsleep, false, false}, Case{State::kStarting, true, false},
                        Case{State::kSounding, false, true}}) {
    SCOPED_TRACE(static_cast<int>(c.before));
    ServerStream stream(kTiming);
    const std::int64_t end = Sample(3000 * kMs);
    if (c.before != State::kAsleep) stream.OnQueued(998 * kMs, Sample(1000 * kMs), end);
    if (c.before == State::kSounding) {
      stream.OnReady();
      stream.OnStarted(1001 * kMs, end);
      stream.Feed(1500 * kMs, end);
    }
    const std::int64_t written = stream.next();
    const std::int64_t fade_end = written + 64;
    const ServerStream::Step step = stream.OnEnd(fade_end);
    EXPECT_EQ(step.close, c.close);
    EXPECT_EQ(step.drain, c.drain);
    if (c.drain) {
      EXPECT_EQ(step.first, written);
      EXPECT_EQ(step.count, 64);
    }
    EXPECT_FALSE(stream.OnQueued(3500 * kMs, Sample(3502 * kMs), Sample(3507 * kMs)).open);
    EXPECT_FALSE(stream.OnDrained().open);
  }
}

}  // namespace
}  // namespace velm
