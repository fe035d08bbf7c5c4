#include "platform/desktop/audio/pulse_loop.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <limits>

#include "posix/poll_wait.h"

namespace velm {

struct PulseLoop::IoEvent {
  PulseLoop* loop;
  int fd;
  pa_io_event_flags_t events;
  pa_io_event_cb_t callback;
  void* userdata;
  pa_io_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

struct PulseLoop::TimeEvent {
  PulseLoop* loop;
  bool enabled = false;
  pa_usec_t at = 0;      // on the monotonic clock
  struct timeval tv {};  // as libpulse gave it, for its callback
  pa_time_event_cb_t callback;
  void* userdata;
  pa_time_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

struct PulseLoop::DeferEvent {
  PulseLoop* loop;
  bool enabled = true;
  pa_defer_event_cb_t callback;
  void* userdata;
  pa_defer_event_destroy_cb_t destroy = nullptr;
  bool dead = false;
};

namespace {

// After a read, the server's descriptors are looked at again at most this
// many times in a turn: a server that sends without end cannot hold the
// program's thread.
constexpr int kMaxReadRounds = 64;

short PollEventsOf(pa_io_event_flags_t flags) {
  return static_cast<short>(((flags & PA_IO_EVENT_INPUT) != 0 ? POLLIN : 0) |
                            ((flags & PA_IO_EVENT_OUTPUT) != 0 ? POLLOUT : 0) |
                            ((flags & PA_IO_EVENT_ERROR) != 0 ? POLLERR : 0) |
                            ((flags & PA_IO_EVENT_HANGUP) != 0 ? POLLHUP : 0));
}

pa_io_event_flags_t FlagsOf(short revents) {
  return static_cast<pa_io_event_flags_t>(((revents & POLLIN) != 0 ? PA_IO_EVENT_INPUT : 0) |
                                          ((revents & POLLOUT) != 0 ? PA_IO_EVENT_OUTPUT : 0) |
                                          ((revents & (POLLERR | POLLNVAL)) != 0 ? PA_IO_EVENT_ERROR : 0) |
                                          ((revents & POLLHUP) != 0 ? PA_IO_EVENT_HANGUP : 0));
}

template <typename Event, typename Handle>
Event* Of(Handle* handle) {
  return reinterpret_cast<Event*>(handle);
}

// Takes the events freed out of `events` and calls their destroy callbacks,
// each once it is out (a callback may free more).
template <typename Handle, typename Event>
void SweepEvents(pa_mainloop_api* api, std::vector<std::unique_ptr<Event>>& events) {
  for (std::size_t i = 0; i < events.size();) {
    if (!events[i]->dead) {
      ++i;
      continue;
    }
    std::unique_ptr<Event> e = std::move(events[i]);
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    if (e->destroy != nullptr) e->destroy(api, reinterpret_cast<Handle*>(e.get()), e->userdata);
  }
}

}  // namespace

PulseLoop::PulseLoop()
    : api_{this,     &IoNew,        &IoEnable,  &IoFree,   &IoSetDestroy,   &TimeNew,
           &TimeRestart, &TimeFree, &TimeSetDestroy, &DeferNew, &DeferEnable, &DeferFree,
           &DeferSetDestroy, &Quit} {}

PulseLoop::~PulseLoop() {
  for (auto& e : io_) e->dead = true;
  for (auto& e : timers_) e->dead = true;
  for (auto& e : defers_) e->dead = true;
  Sweep();
}

pa_usec_t PulseLoop::TimeOf(const struct timeval& tv) {
  // libpulse gives a loop other than its own times on the wall clock, and
  // marks one on its monotonic clock with this bit of tv_usec (never set in
  // a time of day, whose microseconds stay under a million).
  constexpr suseconds_t kMonotonicBit = 1 << 30;
  if ((tv.tv_usec & kMonotonicBit) != 0) {
    struct timeval monotonic = tv;
    monotonic.tv_usec &= ~kMonotonicBit;
    return pa_timeval_load(&monotonic);
  }
  struct timeval wall {};
  pa_gettimeofday(&wall);
  const auto from_now = static_cast<std::int64_t>(pa_timeval_load(&tv)) -
                        static_cast<std::int64_t>(pa_timeval_load(&wall));
  return static_cast<pa_usec_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(pa_rtclock_now()) + from_now, 0));
}

bool PulseLoop::Run(std::span<pollfd> fds, std::int64_t timeout_ns, bool listen) {
  bool woken = false;
  ++depth_;
  RunDefers();
  std::int64_t ns = timeout_ns;
  const pa_usec_t now = pa_rtclock_now();
  for (const auto& e : timers_) {
    if (e->dead || !e->enabled) continue;
    const std::int64_t until = e->at > now ? static_cast<std::int64_t>(e->at - now) * 1000 : 0;
    ns = std::min(ns, until);
  }
  if (std::any_of(defers_.begin(), defers_.end(), [](const auto& e) { return !e->dead && e->enabled; })) {
    ns = 0;
  }
  bool read = PollIo(fds, ns, listen, woken);
  RunTimers();
  // What the server has already sent is read in this turn: libpulse reads a
  // message's header and its body one at a time, and the answers to a
  // tick's requests come together.
  for (int round = 0; read && round < kMaxReadRounds; ++round) {
    RunDefers();
    bool ignored = false;
    read = PollIo({}, 0, true, ignored);
  }
  // What the callbacks asked of the server goes out before the sleep.
  RunDefers();
  if (--depth_ == 0 && freed_) Sweep();
  return woken;
}

void PulseLoop::RunDefers() {
  const std::size_t count = defers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    DeferEvent* e = defers_[i].get();
    if (!e->dead && e->enabled) e->callback(&api_, reinterpret_cast<pa_defer_event*>(e), e->userdata);
  }
}

bool PulseLoop::PollIo(std::span<pollfd> fds, std::int64_t timeout_ns, bool listen, bool& woken) {
  poll_fds_.assign(fds.begin(), fds.end());
  polled_.clear();
  for (const auto& e : io_) {
    if (e->dead) continue;
    short events = PollEventsOf(e->events);
    if (!listen) events = static_cast<short>(events & ~POLLIN);
    poll_fds_.push_back({e->fd, events, 0});
    polled_.push_back(e.get());
  }
  if (poll_fds_.empty() && timeout_ns <= 0) return false;
  const int ready = PollCount(poll_fds_, timeout_ns);
  if (ready < 0) {
    woken = true;  // a signal cut the sleep short
    for (pollfd& fd : fds) fd.revents = 0;
    return false;
  }
  for (std::size_t i = 0; i < fds.size(); ++i) {
    fds[i].revents = poll_fds_[i].revents;
    if (fds[i].revents != 0) woken = true;
  }
  bool ran = false;
  for (std::size_t i = 0; i < polled_.size(); ++i) {
    IoEvent* e = polled_[i];
    const short revents = poll_fds_[fds.size() + i].revents;
    if (revents == 0 || e->dead) continue;
    e->callback(&api_, reinterpret_cast<pa_io_event*>(e), e->fd, FlagsOf(revents), e->userdata);
    ran = true;
  }
  return ran;
}

void PulseLoop::RunTimers() {
  const pa_usec_t now = pa_rtclock_now();
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TimeEvent* e = timers_[i].get();
    if (e->dead || !e->enabled || e->at > now) continue;
    e->enabled = false;
    e->callback(&api_, reinterpret_cast<pa_time_event*>(e), &e->tv, e->userdata);
  }
}

void PulseLoop::Sweep() {
  freed_ = false;
  SweepEvents<pa_io_event>(&api_, io_);
  SweepEvents<pa_time_event>(&api_, timers_);
  SweepEvents<pa_defer_event>(&api_, defers_);
}

pa_io_event* PulseLoop::IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                              pa_io_event_cb_t cb, void* userdata) {
  auto* loop = static_cast<PulseLoop*>(api->userdata);
  loop->io_.push_back(std::make_unique<IoEvent>(IoEvent{loop, fd, events, cb, userdata}));
  return reinterpret_cast<pa_io_event*>(loop->io_.back().get());
}

void PulseLoop::IoEnable(pa_io_event* e, pa_io_event_flags_t events) { Of<IoEvent>(e)->events = events; }

void PulseLoop::IoFree(pa_io_event* e) {
  Of<IoEvent>(e)->dead = true;
  Of<IoEvent>(e)->loop->freed_ = true;
}

void PulseLoop::IoSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t cb) { Of<IoEvent>(e)->destroy = cb; }

pa_time_event* PulseLoop::TimeNew(pa_mainloop_api* api, const struct timeval* tv,
                                  pa_time_event_cb_t cb, void* userdata) {
  auto* loop = static_cast<PulseLoop*>(api->userdata);
  auto event = std::make_unique<TimeEvent>();
  event->loop = loop;
  event->callback = cb;
  event->userdata = userdata;
  loop->timers_.push_back(std::move(event));
  auto* handle = reinterpret_cast<pa_time_event*>(loop->timers_.back().get());
  TimeRestart(handle, tv);
  return handle;
}

void PulseLoop::TimeRestart(pa_time_event* e, const struct timeval* tv) {
  TimeEvent* event = Of<TimeEvent>(e);
  event->enabled = tv != nullptr;
  if (tv == nullptr) return;
  event->tv = *tv;
  event->at = TimeOf(*tv);
}

void PulseLoop::TimeFree(pa_time_event* e) {
  Of<TimeEvent>(e)->dead = true;
  Of<TimeEvent>(e)->loop->freed_ = true;
}

void PulseLoop::TimeSetDestroy(pa_time_event* e, pa_time_event_destroy_cb_t cb) {
  Of<TimeEvent>(e)->destroy = cb;
}

pa_defer_event* PulseLoop::DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t cb, void* userdata) {
  auto* loop = static_cast<PulseLoop*>(api->userdata);
  auto event = std::make_unique<DeferEvent>();
  event->loop = loop;
  event->callback = cb;
  event->userdata = userdata;
  loop->defers_.push_back(std::move(event));
  return reinterpret_cast<pa_defer_event*>(loop->defers_.back().get());
}

void PulseLoop::DeferEnable(pa_defer_event* e, int b) { Of<DeferEvent>(e)->enabled = b != 0; }

void PulseLoop::DeferFree(pa_defer_event* e) {
  Of<DeferEvent>(e)->dead = true;
  Of<DeferEvent>(e)->loop->freed_ = true;
}

void PulseLoop::DeferSetDestroy(pa_defer_event* e, pa_defer_event_destroy_cb_t cb) {
  Of<DeferEvent>(e)->destroy = cb;
}

void PulseLoop::Quit(pa_mainloop_api*, int) {
  // Nothing runs this loop to its end: the speaker's turns are the program's.
}

}  // namespace velm
