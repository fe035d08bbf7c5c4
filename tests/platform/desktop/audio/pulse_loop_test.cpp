// The loop libpulse runs on inside the platform's sleep: what the server
// has sent is read within one turn, unlistened input waits while a hang-up
// still wakes, timers in either of libpulse's clocks fire when due and not
// before, and events freed from callbacks are let go safely.
#include "platform/desktop/audio/pulse_loop.h"

#include <gtest/gtest.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/sound/tone_queue.h"

namespace velm {
namespace {

struct Pipe {
  std::array<int, 2> fd{-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd.data()), 0); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  void Put(const char* bytes) { ASSERT_GT(write(fd[1], bytes, strlen(bytes)), 0); }
  void CloseWriter() {
    close(fd[1]);
    fd[1] = -1;
  }
};

// What an io event saw: each call's flags; it reads one byte a call, as
// libpulse reads a header or a body a call.
struct Reader {
  std::vector<pa_io_event_flags_t> calls;
  std::string bytes;
  static void Callback(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t events, void* self) {
    auto* reader = static_cast<Reader*>(self);
    reader->calls.push_back(events);
    char c = 0;
    if ((events & PA_IO_EVENT_INPUT) != 0 && read(fd, &c, 1) == 1) reader->bytes += c;
  }
};

TEST(PulseLoopTest, ReadsWhatHasComeWithinOneTurn) {
  PulseLoop loop;
  Pipe server;
  Reader reader;
  loop.api()->io_new(loop.api(), server.fd[0], PA_IO_EVENT_INPUT, &Reader::Callback, &reader);
  server.Put("abc");
  EXPECT_FALSE(loop.Run({}, 0, true));
  EXPECT_EQ(reader.bytes, "abc");
  // Nothing more has come: a turn that only looks runs nothing.
  loop.Run({}, 0, true);
  EXPECT_EQ(reader.calls.size(), 3U);
}

TEST(PulseLoopTest, InputWaitsUnlistenedButAHangUpWakes) {
  PulseLoop loop;
  Pipe server;
  Pipe display;
  Reader reader;
  loop.api()->io_new(loop.api(), server.fd[0], PA_IO_EVENT_INPUT, &Reader::Callback, &reader);
  server.Put("x");
  display.Put("k");
  std::array<pollfd, 1> fds{{{display.fd[0], POLLIN, 0}}};
  EXPECT_TRUE(loop.Run(fds, kNsPerSecond, false));
  EXPECT_EQ(fds[0].revents & POLLIN, POLLIN);
  EXPECT_TRUE(reader.calls.empty());
  // The far end goes: the sleep ends for it, unlistened, and the event
  // hears of it; what was sent before is then read in the same turn.
  server.CloseWriter();
  std::array<pollfd, 1> none{{{-1, POLLIN, 0}}};
  EXPECT_FALSE(loop.Run(none, 10 * kNsPerSecond, false));
  ASSERT_FALSE(reader.calls.empty());
  EXPECT_EQ(reader.calls.front(), PA_IO_EVENT_HANGUP);
  EXPECT_EQ(reader.bytes, "x");
}

struct Fired {
  int count = 0;
  pa_usec_t at = 0;
  static void Callback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* fired = static_cast<Fired*>(self);
    ++fired->count;
    fired->at = pa_rtclock_now();
  }
};

TEST(PulseLoopTest, TimersFireWhenDueOnEitherClock) {
  // libpulse hands a loop of another's times of day, or times on its
  // monotonic clock marked in tv_usec.
  constexpr pa_usec_t kAfterUs = 30'000;
  for (const bool monotonic : {false, true}) {
    SCOPED_TRACE(monotonic ? "monotonic" : "time of day");
    PulseLoop loop;
    Fired fired;
    const pa_usec_t due = pa_rtclock_now() + kAfterUs;
    struct timeval tv {};
    if (monotonic) {
      pa_timeval_store(&tv, due);
      tv.tv_usec |= 1 << 30;
    } else {
      pa_gettimeofday(&tv);
      pa_timeval_add(&tv, kAfterUs);
    }
    pa_time_event* timer = loop.api()->time_new(loop.api(), &tv, &Fired::Callback, &fired);
    loop.Run({}, 0, true);
    EXPECT_EQ(fired.count, 0);
    // The timer ends a sleep meant to last far longer, as a timeout would.
    EXPECT_FALSE(loop.Run({}, 3600 * kNsPerSecond, true));
    EXPECT_EQ(fired.count, 1);
    EXPECT_GE(fired.at + 1000, due);  // libpulse's clocks to the microsecond
    loop.Run({}, 0, true);
    EXPECT_EQ(fired.count, 1);
    // Restarted with no time, it stays off.
    loop.api()->time_restart(timer, nullptr);
    loop.Run({}, 0, true);
    EXPECT_EQ(fired.count, 1);
  }
}

// Counts destroy callbacks; a deferred event that frees what it is given,
// and itself, from its callback.
struct Freer {
  pa_io_event* io = nullptr;
  int runs = 0;
  static inline int destroyed = 0;
  static void Deferred(pa_mainloop_api* api, pa_defer_event* e, void* self) {
    auto* freer = static_cast<Freer*>(self);
    ++freer->runs;
    api->io_free(freer->io);
    api->defer_free(e);
  }
  static void IoDestroyed(pa_mainloop_api*, pa_io_event*, void*) { ++destroyed; }
  static void DeferDestroyed(pa_mainloop_api*, pa_defer_event*, void*) { ++destroyed; }
  static void TimeDestroyed(pa_mainloop_api*, pa_time_event*, void*) { ++destroyed; }
};

TEST(PulseLoopTest, EventsFreedInCallbacksAndAtTheEndAreDestroyedOnce) {
  Freer::destroyed = 0;
  Pipe server;
  Reader reader;
  {
    PulseLoop loop;
    pa_mainloop_api* api = loop.api();
    Freer freer;
    freer.io = api->io_new(api, server.fd[0], PA_IO_EVENT_INPUT, &Reader::Callback, &reader);
    api->io_set_destroy(freer.io, &Freer::IoDestroyed);
    api->defer_set_destroy(api->defer_new(api, &Freer::Deferred, &freer), &Freer::DeferDestroyed);
    server.Put("x");
    // The deferred event runs first and frees the io event: nothing reads.
    loop.Run({}, 0, true);
    EXPECT_EQ(freer.runs, 1);
    EXPECT_TRUE(reader.calls.empty());
    EXPECT_EQ(Freer::destroyed, 2);
    loop.Run({}, 0, true);
    EXPECT_EQ(freer.runs, 1);
    // What is left at the end is destroyed with the loop.
    pa_time_event* timer = api->time_new(api, nullptr, &Fired::Callback, nullptr);
    api->time_set_destroy(timer, &Freer::TimeDestroyed);
  }
  EXPECT_EQ(Freer::destroyed, 3);
}

}  // namespace
}  // namespace velm
