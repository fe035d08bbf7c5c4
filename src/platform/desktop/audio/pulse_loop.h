// libpulse's events on the program's own thread and its one sleep: a
// pa_mainloop_api whose turns the speaker runs inside the platform's wait.
//
// libpulse's plain mainloop wakes itself through a pipe each time an event
// changes (two writes and a read for every message it reads) and reads a
// message's header and its body in turns of their own, each a poll. Here a
// change of an event is a field set, and what the server has already sent
// is read in the same turn: after each read the server's descriptors are
// looked at again without waiting, so a tick's dozen messages cost their
// reads and a look each.
#pragma once

#include <pulse/mainloop-api.h>
#include <pulse/sample.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velm {

class PulseLoop {
 public:
  PulseLoop();
  // Frees the events libpulse has left, as its own loop does.
  ~PulseLoop();
  PulseLoop(const PulseLoop&) = delete;
  PulseLoop& operator=(const PulseLoop&) = delete;

  [[nodiscard]] pa_mainloop_api* api() { return &api_; }

  // One turn: runs the deferred events, then sleeps until one of `fds` (the
  // caller's, whose revents it sets) or of the server's descriptors is
  // ready, or the next timer is due, or `timeout_ns` has passed (0: only
  // looks); then runs the timers due and the descriptors' events, and reads
  // on while the server has more. While `listen` is false the server's
  // descriptors wake the sleep only for a hang-up or an error: what it sends
  // waits in the socket until a turn that listens, or one woken otherwise.
  // True when one of `fds` woke it, or a signal.
  // A turn run from one of libpulse's callbacks would see the descriptors
  // of the turn around it reset: the speaker never runs one there.
  bool Run(std::span<pollfd> fds, std::int64_t timeout_ns, bool listen);

  struct IoEvent;
  struct TimeEvent;
  struct DeferEvent;

 private:
  // The monotonic time in us that a timeval of libpulse's stands for.
  static pa_usec_t TimeOf(const struct timeval& tv);
  void RunDefers();
  // Polls the server's descriptors (after `fds`) and runs their events;
  // true when one ran.
  bool PollIo(std::span<pollfd> fds, std::int64_t timeout_ns, bool listen, bool& woken);
  void RunTimers();
  // Frees the events freed while they could still be running.
  void Sweep();

  static pa_io_event* IoNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                            pa_io_event_cb_t cb, void* userdata);
  static void IoEnable(pa_io_event* e, pa_io_event_flags_t events);
  static void IoFree(pa_io_event* e);
  static void IoSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t cb);
  static pa_time_event* TimeNew(pa_mainloop_api* api, const struct timeval* tv,
                                pa_time_event_cb_t cb, void* userdata);
  static void TimeRestart(pa_time_event* e, const struct timeval* tv);
  static void TimeFree(pa_time_event* e);
  static void TimeSetDestroy(pa_time_event* e, pa_time_event_destroy_cb_t cb);
  static pa_defer_event* DeferNew(pa_mainloop_api* api, pa_defer_event_cb_t cb, void* userdata);
  static void DeferEnable(pa_defer_event* e, int b);
  static void DeferFree(pa_defer_event* e);
  static void DeferSetDestroy(pa_defer_event* e, pa_defer_event_destroy_cb_t cb);
  static void Quit(pa_mainloop_api* api, int retval);

  pa_mainloop_api api_;
  std::vector<std::unique_ptr<IoEvent>> io_;
  std::vector<std::unique_ptr<TimeEvent>> timers_;
  std::vector<std::unique_ptr<DeferEvent>> defers_;
  std::vector<pollfd> poll_fds_;  // the caller's and the server's, polled together
  std::vector<IoEvent*> polled_;  // the event of each of the server's in poll_fds_
  bool freed_ = false;            // an event was freed: Sweep has work
  int depth_ = 0;                 // turns under way (a callback's turn inside another's)
};

}  // namespace velm
