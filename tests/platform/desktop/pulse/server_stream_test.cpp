// The sound server stream's decisions: when a stream opens, where its sound
// lands once the server starts it, how it is fed, drained and closed, and
// what a tone queued while draining, a lost stream and the end do.
#include "platform/desktop/pulse/server_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/sound/sample_time.h"
#include "support/time_units.h"

namespace velm {
namespace {

using State = ServerStream::State;

constexpr int kRate = 48000;
using test::kMs;
constexpr ServerStream::Timing kTiming{kRate,    60 * kMs, 10 * kMs, 60 * kMs,
                                       15 * kMs, 10 * kMs, 40 * kMs};

std::int64_t Sample(std::int64_t ns) { return SampleAtNs(ns, kRate); }

// A stream opened for a tone from 1 s to 1.005 s, ready 2 ms later and
// started by the server `start_delay` after that.
struct Opened {
  ServerStream stream;
  std::int64_t start = Sample(1000 * kMs);
  std::int64_t end = Sample(1005 * kMs);
  ServerStream::Step started;

  explicit Opened(std::int64_t start_delay, const ServerStream::Timing& timing = kTiming)
      : stream(timing) {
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

TEST(ServerStream, WritingAheadFinishesTheSoundAtOnceAfterWhatIsFinal) {
  // Started 1 ms after the tone's start: only what lies the render lag back
  // is final, the rest (final at 1.015 s) is due at a later wake.
  ServerStream::Timing timing = kTiming;
  timing.write_ahead_ns = 30 * kMs;
  Opened opened(1 * kMs, timing);
  const ServerStream::Step& started = opened.started;
  ASSERT_TRUE(started.wake_ns);
  ASSERT_EQ(opened.stream.state(), State::kSounding);
  const std::int64_t now = 1001 * kMs;
  // Not while a tone queued before the sound is final could still join it.
  EXPECT_EQ(opened.stream.WriteAhead(now, opened.end, 1010 * kMs), ServerStream::Step{});
  const ServerStream::Step ahead = opened.stream.WriteAhead(now, opened.end, 1500 * kMs);
  // The rest, from where the final writing stopped, after it in the stream.
  const std::int64_t final_end = started.count > 0 ? started.first + started.count : opened.start;
  EXPECT_EQ(ahead.first, final_end);
  EXPECT_EQ(ahead.first + ahead.count, opened.end);
  EXPECT_EQ(ahead.ahead_from, final_end);
  EXPECT_EQ(ahead.at.has_value(), started.count == 0);  // the first write lands at its place
  EXPECT_TRUE(ahead.drain);
  EXPECT_FALSE(ahead.wake_ns);
  EXPECT_EQ(opened.stream.state(), State::kDraining);
  // Nothing is left to write ahead, and a stream not started has nothing to write.
  EXPECT_EQ(opened.stream.WriteAhead(now, opened.end, 1500 * kMs), ServerStream::Step{});
  ServerStream unstarted(timing);
  unstarted.OnQueued(0, 100, 200);
  unstarted.OnReady();
  EXPECT_EQ(unstarted.WriteAhead(1 * kMs, 200, 1500 * kMs), ServerStream::Step{});
}

TEST(ServerStream, ASoundFarFromItsEndIsFedAsItIsDueNotWrittenAhead) {
  // The start-up's chime comes in parts, each queued shortly before it
  // starts: written ahead, the part queued next would open a stream of its
  // own, anchored apart from this one, and a stream that starts late would
  // then overlap or leave a gap. Only the last write_ahead_ns is written
  // ahead, however long the program sleeps.
  ServerStream::Timing timing = kTiming;
  timing.write_ahead_ns = 30 * kMs;
  Opened opened(1 * kMs, timing);
  const std::int64_t end = Sample(1300 * kMs);
  EXPECT_EQ(opened.stream.WriteAhead(1001 * kMs, end, 5000 * kMs), ServerStream::Step{});
  EXPECT_EQ(opened.stream.state(), State::kSounding);
  // A part queued at 1.28 s, from 1.3 s on, goes on in the same stream.
  std::int64_t now = 1001 * kMs;
  ServerStream::Step step = opened.stream.Feed(now, end);
  for (int i = 0; i < 100 && now < 1280 * kMs; ++i) {
    ASSERT_TRUE(step.wake_ns);
    now = *step.wake_ns;
    step = opened.stream.Feed(now, end);
  }
  const std::int64_t joined_end = Sample(1600 * kMs);
  EXPECT_EQ(opened.stream.OnQueued(now, end, joined_end), ServerStream::Step{});
  EXPECT_EQ(opened.stream.state(), State::kSounding);
  // Its last 30 ms are written ahead at once.
  for (int i = 0; i < 100 && now < 1590 * kMs; ++i) {
    ASSERT_TRUE(step.wake_ns);
    now = *step.wake_ns;
    step = opened.stream.Feed(now, joined_end);
  }
  const ServerStream::Step ahead = opened.stream.WriteAhead(now, joined_end, 5000 * kMs);
  EXPECT_TRUE(ahead.drain);
  EXPECT_EQ(ahead.first + ahead.count, joined_end);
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
  // A stream primed but not yet started by the server has nothing of the
  // sound in it: it closes at once rather than wait for its silence.
  struct Case {
    State before;
    bool started;
    bool close;
    bool drain;
  };
  for (const Case& c :
       {Case{State::kAsleep, false, false, false}, Case{State::kStarting, false, true, false},
        Case{State::kSounding, false, true, false}, Case{State::kSounding, true, false, true}}) {
    SCOPED_TRACE(static_cast<int>(c.before) * 2 + static_cast<int>(c.started));
    ServerStream stream(kTiming);
    const std::int64_t end = Sample(3000 * kMs);
    if (c.before != State::kAsleep) stream.OnQueued(998 * kMs, Sample(1000 * kMs), end);
    if (c.before == State::kSounding) stream.OnReady();
    if (c.started) {
      stream.OnStarted(1001 * kMs, end);
      stream.Feed(1500 * kMs, end);
    }
    const std::int64_t written = stream.next();
    const std::int64_t fade_end = written + 64;
    const ServerStream::Step step = stream.OnEnd(fade_end);
    EXPECT_EQ(step.close, c.close);
    EXPECT_EQ(step.drain, c.drain);
    if (c.close) {
      EXPECT_EQ(stream.state(), State::kAsleep);
    }
    if (c.drain) {
      EXPECT_EQ(step.first, written);
      EXPECT_EQ(step.count, 64);
    }
    EXPECT_FALSE(stream.OnQueued(3500 * kMs, Sample(3502 * kMs), Sample(3507 * kMs)).open);
    EXPECT_FALSE(stream.OnDrained().open);
  }
}

// A stream held between sounds: 1.5 s of silence after each, for at most
// 10 s; a tone changes 8 samples before its start.
constexpr ServerStream::Timing kHeld{kRate,    60 * kMs, 10 * kMs,   60 * kMs,     15 * kMs,
                                     10 * kMs, 40 * kMs, 1500 * kMs, 10'000 * kMs, 8};

// Feeds a stream from `step` on until it asks for nothing more before
// `until_ns`; returns the writes and the last step.
struct Fed {
  std::vector<ServerStream::Step> writes;
  ServerStream::Step last;
  std::int64_t now = 0;
};
Fed FeedUntil(ServerStream& stream, ServerStream::Step step, std::int64_t now, std::int64_t end,
              std::int64_t until_ns) {
  Fed fed;
  for (int i = 0; i < 1000; ++i) {
    if (step.count > 0) fed.writes.push_back(step);
    if (step.drain || step.close || !step.wake_ns || *step.wake_ns >= until_ns) break;
    now = std::max(*step.wake_ns, now);
    step = stream.Feed(now, end);
  }
  fed.last = step;
  fed.now = now;
  return fed;
}

TEST(ServerStream, TicksWithinTheHoldGoOnInTheStreamAtTheirPlaces) {
  // A tick a second, each queued 2 ms before its start; the stream is held
  // between them until it is max_life old, and the next tick then waits for
  // the stream to drain and opens the next.
  Opened opened(1 * kMs, kHeld);
  const std::int64_t t_started = 1001 * kMs;
  Fed fed = FeedUntil(opened.stream, opened.started, t_started, opened.end, 1998 * kMs);
  ASSERT_FALSE(fed.writes.empty());
  EXPECT_TRUE(fed.writes.front().at);
  EXPECT_EQ(opened.stream.state(), State::kHolding);
  EXPECT_TRUE(fed.writes.back().hold);  // the long buffer, asked for once
  int held_ticks = 0;
  for (int second = 2; second <= 12; ++second) {
    SCOPED_TRACE(second);
    const std::int64_t grid = second * 1000 * kMs;
    const std::int64_t start = Sample(grid);
    const std::int64_t end = Sample(grid + 5 * kMs);
    const State before = opened.stream.state();
    ServerStream::Step step = opened.stream.OnQueued(grid - 2 * kMs, start, end);
    if (before != State::kHolding) {
      // Past the stream's life: drained after the last tick, and the tick
      // waits for the next stream.
      EXPECT_EQ(before, State::kDraining);
      EXPECT_FALSE(step.cancel_drain);
      EXPECT_GE(second * 1000 * kMs - t_started, kHeld.max_life_ns);
      break;
    }
    ++held_ticks;
    EXPECT_FALSE(step.open);
    fed = FeedUntil(opened.stream, step, grid - 2 * kMs, end, grid + 998 * kMs);
    // One write: the tick from a little before its start, heard on the
    // grid plus the lag, and the silence of the hold after it.
    ASSERT_EQ(fed.writes.size(), 1U);
    const ServerStream::Step& w = fed.writes.front();
    ASSERT_TRUE(w.at);
    EXPECT_EQ(w.first, start - kHeld.lead);
    EXPECT_NEAR(t_started + NsOfSample(*w.at + kHeld.lead, kRate), grid + kHeld.lag_ns, 30'000);
    EXPECT_FALSE(w.hold);
    if (fed.last.drain) {
      // The stream's last tick: nothing after it.
      EXPECT_EQ(w.first + w.count, end);
      EXPECT_EQ(opened.stream.state(), State::kDraining);
    } else {
      EXPECT_EQ(NsOfSample(w.first + w.count, kRate), grid + 5 * kMs + kHeld.hold_ns);
      EXPECT_EQ(opened.stream.state(), State::kHolding);
    }
  }
  // Seconds 2 to 11: the tick of second 11 is written when the stream,
  // started at 1.001 s, is past its 10 s.
  EXPECT_EQ(held_ticks, 10);
}

TEST(ServerStream, AHeldStreamDrainsWhenNothingComesWithinTheHold) {
  struct Case {
    std::int64_t next_after_end;  // the next tone's start after the first's end
    bool same_stream;
  };
  for (const Case& c : {Case{995 * kMs, true}, Case{1400 * kMs, true}, Case{1700 * kMs, false}}) {
    SCOPED_TRACE(c.next_after_end);
    Opened opened(1 * kMs, kHeld);
    const std::int64_t grid = 1005 * kMs + c.next_after_end;
    Fed fed = FeedUntil(opened.stream, opened.started, 1001 * kMs, opened.end, grid - 2 * kMs);
    if (fed.last.drain) opened.stream.OnDrained();
    const ServerStream::Step step =
        opened.stream.OnQueued(grid - 2 * kMs, Sample(grid), Sample(grid + 5 * kMs));
    EXPECT_EQ(step.open, !c.same_stream);
    EXPECT_EQ(opened.stream.state(), c.same_stream ? State::kSounding : State::kStarting);
  }
}

TEST(ServerStream, TheEndDropsTheHoldOfAStreamOnceItsSoundIsHeard) {
  Opened opened(1 * kMs, kHeld);
  Fed fed = FeedUntil(opened.stream, opened.started, 1001 * kMs, opened.end, 1100 * kMs);
  ASSERT_EQ(opened.stream.state(), State::kHolding);
  const ServerStream::Step end = opened.stream.OnEnd(opened.end);
  EXPECT_FALSE(end.drain);  // the silence of the hold is not played out
  EXPECT_EQ(end.count, 0);
  ASSERT_TRUE(end.wake_ns);
  EXPECT_EQ(*end.wake_ns, 1005 * kMs + kHeld.lag_ns);
  EXPECT_TRUE(opened.stream.closing());
  EXPECT_EQ(opened.stream.Feed(1050 * kMs, opened.end).wake_ns, end.wake_ns);
  EXPECT_EQ(opened.stream.OnDrained(), ServerStream::Step{});  // no drain was asked for
  EXPECT_EQ(opened.stream.Feed(*end.wake_ns, opened.end),
            (ServerStream::Step{.flush = true, .drain = true}));
  EXPECT_FALSE(opened.stream.closing());
  EXPECT_TRUE(opened.stream.OnDrained().close);
  EXPECT_EQ(opened.stream.state(), State::kAsleep);
}

}  // namespace
}  // namespace velm
