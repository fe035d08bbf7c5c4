// The handshake with the sound server, and libpulse's loop in the platform's
// sleep.
#include "platform/desktop/pulse/pulse_connection.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/time_units.h"
#include "posix/poll_wait.h"
#include "posix/quiet_stderr.h"

namespace velm {

namespace {

// How long connecting may take before the server counts as absent.
constexpr std::int64_t kConnectWaitNs = kNsPerSecond;

}  // namespace

PulseConnection::Timer::Timer(PulseConnection& connection, std::function<void()> fire)
    : connection_(connection), fire_(std::move(fire)) {}

void PulseConnection::Timer::At(std::int64_t at_ns) {
  const auto at_us = static_cast<pa_usec_t>(connection_.rt_offset_us_ +
                                            (at_ns + kNsPerMicrosecond - 1) / kNsPerMicrosecond);
  pa_context* context = connection_.context();
  if (event_ == nullptr) {
    const auto callback = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
      const std::function<void()>& fire = static_cast<Timer*>(self)->fire_;
      if (fire) fire();
    };
    event_ = PulseTimeEvent(pa_context_rttime_new(context, at_us, callback, this),
                            PulseTimeEventFree{pa_mainloop_get_api(connection_.loop_.get())});
  } else {
    pa_context_rttime_restart(context, event_.get(), at_us);
  }
}

void PulseConnection::Timer::Disarm() {
  if (event_ == nullptr) return;
  pa_context_rttime_restart(connection_.context(), event_.get(), PA_USEC_INVALID);
}

PulseConnection::PulseConnection(const PosixClock& clock, Client& client)
    : clock_(clock),
      client_(client),
      rt_offset_us_(static_cast<std::int64_t>(pa_rtclock_now()) -
                    clock.MonotonicNs() / kNsPerMicrosecond),
      loop_(pa_mainloop_new()),
      deadline_(*this, [this] { out_of_time_ = true; }) {
  if (loop_ == nullptr) throw std::runtime_error("libpulse could not make its main loop");
  pa_mainloop_set_poll_func(
      loop_.get(),
      [](pollfd* ufds, unsigned long nfds, int timeout_ms, void* self) {
        return static_cast<PulseConnection*>(self)->Poll(std::span<pollfd>(ufds, nfds), timeout_ms);
      },
      this);
  {
    const PulseProplist props(pa_proplist_new());
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, "VELM Clock & Alarm");
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, "velm");
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, "event");
    context_.reset(
        pa_context_new_with_proplist(pa_mainloop_get_api(loop_.get()), "VELM", props.get()));
  }
  if (context_ == nullptr) throw std::runtime_error("libpulse could not make a context");
  pa_context_set_state_callback(
      context(),
      [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->OnContextState(); }, this);
  const auto failure = [this] {
    return std::runtime_error(pa_strerror(pa_context_errno(context())));
  };
  {
    // libpulse may complain about a missing server on stderr; its absence is
    // no error here (SDL's audio is tried next).
    const QuietStderr quiet;
    if (pa_context_connect(context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      throw failure();
    }
  }
  const std::int64_t deadline_ns = Now() + kConnectWaitNs;
  const auto state = [this] { return pa_context_get_state(context()); };
  const Wait connected = RunUntil(
      deadline_ns, [&] { return state() == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state()); });
  if (state() != PA_CONTEXT_READY) {
    if (connected == Wait::kOutOfTime) throw std::runtime_error("no answer within 1 s");
    throw failure();
  }
  // Which server this is decides whether a stream is held between ticks.
  const auto on_info = [](pa_context*, const pa_server_info* info, void* self) {
    static_cast<PulseConnection*>(self)->pipewire_ =
        info != nullptr && info->server_name != nullptr &&
        std::strstr(info->server_name, "PipeWire") != nullptr;
  };
  const PulseOperation info(pa_context_get_server_info(context(), on_info, this));
  const auto answered = [&] { return pa_operation_get_state(info.get()) != PA_OPERATION_RUNNING; };
  if (info != nullptr && RunUntil(deadline_ns, answered) == Wait::kOutOfTime) {
    throw std::runtime_error("no answer within 1 s");
  }
  if (info == nullptr || pa_operation_get_state(info.get()) != PA_OPERATION_DONE) {
    throw std::runtime_error("it did not say which server it is");
  }
  ready_ = true;
  deadline_.Disarm();
}

PulseConnection::Wait PulseConnection::RunUntil(std::int64_t deadline_ns,
                                                const std::function<bool()>& done) {
  out_of_time_ = false;
  deadline_.At(deadline_ns);
  for (;;) {
    if (done()) return Wait::kDone;
    if (out_of_time_) return Wait::kOutOfTime;
    if (gone_ || pa_mainloop_iterate(loop_.get(), 1, nullptr) < 0) return Wait::kFailed;
  }
}

void PulseConnection::Turn() { pa_mainloop_iterate(loop_.get(), 0, nullptr); }

bool PulseConnection::Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) {
  // Answers the sleep does not wait for (a close's, a buffer change's) are
  // read before it, once they have come: libpulse gives up on an answer
  // unread for 30 s with a timer of its own, which would wake a quiet
  // clock, whose socket nothing else reads until its next sound.
  if (!Awaiting() && pa_context_is_pending(context()) > 0) Turn();
  sleep_ = {fds, Now() + timeout_ns, false};
  // A loop that cannot prepare (it was asked to quit: never, here) leaves
  // the sleep to the caller's descriptors alone.
  const bool prepared = pa_mainloop_prepare(loop_.get(), -1) >= 0;
  if (prepared) {
    pa_mainloop_poll(loop_.get());
    pa_mainloop_dispatch(loop_.get());
  }
  const bool woken = prepared ? sleep_->woken : PollFor(fds, timeout_ns);
  sleep_.reset();
  return woken;
}

std::optional<std::int64_t> PulseConnection::sleep_end_ns() const {
  if (!sleep_) return std::nullopt;
  return sleep_->until_ns;
}

int PulseConnection::Poll(std::span<pollfd> theirs, int timeout_ms) {
  if (!sleep_) {
    // Connecting and the end wait on the server alone.
    return PollCount(theirs, timeout_ms < 0 ? kNsPerSecond * 3600 : timeout_ms * kNsPerMillisecond);
  }
  // The platform's sleep: its descriptors first, then the server's, for
  // whichever comes sooner of its deadline and the loop's next timer.
  // While nothing is awaited from the server, what it sends waits in the
  // socket until the next wake: only a hang-up or a failure of its
  // connection wakes the sleep.
  Sleeping& sleep = *sleep_;
  std::vector<pollfd>& all = poll_fds_;
  all.assign(sleep.fds.begin(), sleep.fds.end());
  all.insert(all.end(), theirs.begin(), theirs.end());
  if (!Awaiting()) {
    for (std::size_t i = sleep.fds.size(); i < all.size(); ++i) all[i].events &= ~POLLIN;
  }
  std::int64_t ns = std::max<std::int64_t>(sleep.until_ns - Now(), 0);
  if (timeout_ms >= 0) ns = std::min<std::int64_t>(ns, timeout_ms * kNsPerMillisecond);
  const int ready = PollCount(all, ns);
  const int saved_errno = errno;
  int server_ready = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i < sleep.fds.size()) {
      sleep.fds[i].revents = all[i].revents;
      if (all[i].revents != 0) sleep.woken = true;
    } else {
      theirs[i - sleep.fds.size()].revents = all[i].revents;
      if (all[i].revents != 0) ++server_ready;
    }
  }
  if (ready < 0) {
    sleep.woken = true;  // a signal cut the sleep short
    errno = saved_errno;
    return -1;
  }
  return server_ready;
}

void PulseConnection::OnContextState() {
  const pa_context_state_t state = pa_context_get_state(context());
  if (!PA_CONTEXT_IS_GOOD(state) && ready_ && !gone_) {
    gone_ = true;
    client_.OnServerLost(pa_strerror(pa_context_errno(context())));
  }
}

}  // namespace velm
