// Connecting to the sound server and carrying out the stream's steps.
#include "platform/desktop/pulse/pulse_speaker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/time_units.h"
#include "console/sound/sample_time.h"
#include "posix/quiet_stderr.h"

namespace velm {

namespace {

// The sink's latency that a stream for one sound asks for (through its
// target, below). The server renders a sink's streams a block of its latency
// at a time, so as it starts a stream it has already taken that much of it:
// a write that lands within it is lost (a sink that cannot rewind, such as
// a pipe's, plays only what lies beyond, which cuts a tick to a click).
constexpr std::int64_t kSinkLatencyNs = 15'000'000;
// While something sounds, the stream is written at least this often, and a
// write lands at least this far ahead of what the server plays: beyond the
// block it took at the start, with room for the answer that says it started
// to reach a busy program.
constexpr std::int64_t kFeedPeriodNs = 15'000'000;
constexpr std::int64_t kMarginNs = kSinkLatencyNs + 10'000'000;
// A tone is heard this long after its place on the tone grid: room for the
// server to open a stream and start it (a few ms, up to a block of a sink
// that runs at a longer latency while no stream asks for a shorter one, on
// a busy machine up to some 50 ms) and for the margin before the tone is
// due.
constexpr std::int64_t kLagNs = 75'000'000;
// The writing stays this far behind the present: the tone queue queues a
// tone that joins the one before it at least a grid unit (1.7 ms) before its
// start, and a busy machine wakes late.
constexpr std::int64_t kRenderLagNs = 10'000'000;
// A new stream's silence, which plays until the sound is written into it.
constexpr std::int64_t kPrimeNs = kLagNs;
// A stream slow to start plays its first tone up to this much late.
constexpr std::int64_t kMaxLateNs = 40'000'000;
// The server's target buffer of a stream that is fed as time passes (on
// PipeWire, before it is held).
constexpr std::int64_t kTargetNs = 60'000'000;
// On PulseAudio the server asks for data (a REQUEST, which its main thread
// sends) each time a minimum request of the target is missing; with a short
// target and a minimum request of kFeedPeriodNs that is four or five times a
// tick, though the clock-led writing needs none. A minimum request longer
// than a whole stream's life (prime, tick and drain, under 150 ms) leaves
// one. The server gives the sink, of a stream that adjusts latency, half of
// what the target leaves beyond two minimum requests: the target is set so
// that this is kSinkLatencyNs.
constexpr std::int64_t kSparseMinreqNs = 200'000'000;
constexpr std::int64_t kSparseTargetNs = 2 * kSparseMinreqNs + 2 * kSinkLatencyNs;
// On PipeWire, after its sound a stream is kept this long, silent, so that
// the next tick of a ticking clock goes on in it; a stream is kept at most
// kMaxLifeNs, then the next sound opens a new one, anchored to the clock
// anew. A held stream asks for a long buffer, kHeldTargetNs, and a large
// kHeldMinreqNs, so that the server asks velm for data rarely. A tick is
// written over the silence ahead at its place; PipeWire's pulse server reads
// a stream up to two quanta ahead of what it plays (43 ms with the 1024-frame
// quanta of a virtual machine), and its report of the start jitters by a
// period of its graph. So a held stream is heard kHeldLagNs after the grid,
// and a tone goes on in a draining held stream only with kHeldMarginNs of
// its sound still to be heard: no write lands behind what the server has
// already read.
constexpr std::int64_t kHeldLagNs = 120'000'000;
constexpr std::int64_t kHeldMarginNs = 50'000'000;
constexpr std::int64_t kHoldNs = 1'500'000'000;
constexpr std::int64_t kMaxLifeNs = 30'000'000'000;
constexpr std::int64_t kHeldTargetNs = 1'200'000'000;
constexpr std::int64_t kHeldMinreqNs = 500'000'000;

// The drain's answer is listened for from this long after the written
// sound is due to have been heard: the server answers once it has mixed the
// sound, mostly a little before it is heard, so the answer is then read in
// the wake of the listening's timer. A few ms of room: with 2 ms, about one
// tick in ten woke the timer a fraction of a ms before the answer, and then
// again for it.
constexpr std::int64_t kDrainListenNs = 5'000'000;

// A stream left to play out asks for this long a buffer: the sink's
// latency then follows the other streams (or none), not this one.
constexpr std::int64_t kRelaxedTargetNs = 2'000'000'000;
// A stream left to play out is closed when the next stream starts (what the
// close's answer sends then waits in the socket until a wake comes), or by
// the first wake this long after its sound is heard (a timer's, should no
// other come). A ticking clock's next stream starts a second after the one
// before, well within it.
constexpr std::int64_t kRetiredWaitNs = 1'500'000'000;

// The rest of a sound is written ahead when it becomes final within
// this, and the program sleeps past that: a tick's last few milliseconds,
// which would otherwise cost a wake of their own.
constexpr std::int64_t kWriteAheadNs = 30'000'000;

// How long connecting may take before the server counts as absent.
constexpr pa_usec_t kConnectWaitUs = kNsPerSecond / kNsPerMicrosecond;
// How long the end waits for the server to play out the fade. A server
// that plays answers within the lag; one that has stopped never does.
constexpr pa_usec_t kEndWaitUs = 250'000;

constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, kSampleRate, 1};

// The stream's timing; `held` for a server on which a stream is kept
// between ticks.
ServerStream::Timing StreamTiming(bool held) {
  ServerStream::Timing timing{kSampleRate, kLagNs, kRenderLagNs, kPrimeNs, kFeedPeriodNs, kMarginNs,
                              kMaxLateNs};
  timing.write_ahead_ns = kWriteAheadNs;
  if (held) {
    timing.lag_ns = kHeldLagNs;
    timing.prime_ns = kHeldLagNs;
    timing.margin_ns = kHeldMarginNs;
    timing.hold_ns = kHoldNs;
    timing.max_life_ns = kMaxLifeNs;
    timing.lead = SquareWave::kLookaheadSamples;
  }
  return timing;
}

std::uint32_t BytesOf(std::int64_t ns) {
  return static_cast<std::uint32_t>(ns * kSampleRate / kNsPerSecond * sizeof(std::int16_t));
}

}  // namespace

std::unique_ptr<PulseSpeaker> PulseSpeaker::Connect(const PosixClock& clock, int volume_percent,
                                                    std::string& why_not) {
  auto speaker = std::make_unique<PulseSpeaker>(clock, volume_percent);
  if (!speaker->ConnectContext()) {
    why_not = speaker->failure_.empty() ? "it could not be asked" : speaker->failure_;
    return nullptr;
  }
  return speaker;
}

PulseSpeaker::PulseSpeaker(const PosixClock& clock, int volume_percent)
    : clock_(clock),
      wave_(kSampleRate, volume_percent),
      state_(StreamTiming(false)),
      lag_ns_(kLagNs) {
  rt_offset_us_ = static_cast<std::int64_t>(pa_rtclock_now()) - clock_.MonotonicNs() / kNsPerMicrosecond;
}

bool PulseSpeaker::ConnectContext() {
  loop_ = pa_mainloop_new();
  if (loop_ == nullptr) {
    failure_ = "libpulse could not make its main loop";
    return false;
  }
  pa_mainloop_set_poll_func(loop_, &PulseSpeaker::PollCallback, this);
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "VELM Clock & Alarm");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "velm");
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
  context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "VELM", props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    failure_ = "libpulse could not make a context";
    return false;
  }
  pa_context_set_state_callback(context_, &PulseSpeaker::ContextStateCallback, this);
  {
    // libpulse may complain about a missing server on stderr; its absence is
    // no error here (SDL's audio is tried next).
    QuietStderr quiet;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      failure_ = pa_strerror(pa_context_errno(context_));
      return false;
    }
  }
  ArmTimer(end_timer_, Now() + static_cast<std::int64_t>(kConnectWaitUs) * kNsPerMicrosecond,
           &PulseSpeaker::EndWaitCallback);
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state) || waited_out_ || !Iterate()) {
      failure_ = waited_out_ ? "no answer within 1 s" : pa_strerror(pa_context_errno(context_));
      return false;
    }
  }
  // Which server this is decides whether a stream is held between ticks.
  bool asked = false;
  pa_operation* info = pa_context_get_server_info(context_, &PulseSpeaker::ServerInfoCallback, this);
  if (info != nullptr) {
    while (pa_operation_get_state(info) == PA_OPERATION_RUNNING && !waited_out_ && Iterate()) {
    }
    asked = pa_operation_get_state(info) == PA_OPERATION_DONE;
    pa_operation_unref(info);
  }
  if (!asked || waited_out_) {
    failure_ = waited_out_ ? "no answer within 1 s" : "it did not say which server it is";
    return false;
  }
  if (pipewire_) {
    state_ = ServerStream(StreamTiming(true));
    lag_ns_ = kHeldLagNs;
  }
  ready_ = true;
  pa_context_rttime_restart(context_, end_timer_, PA_USEC_INVALID);
  return true;
}

PulseSpeaker::~PulseSpeaker() {
  if (loop_ == nullptr) return;
  if (context_ != nullptr && ready_) {
    // The sound fades out where the stream has got to; what is left of it is
    // written and played out before the stream closes.
    wave_.SilenceFrom(0);
    if (!gone_) {
      ending_ = true;
      const bool had_stream = stream_ != nullptr;
      Carry(state_.OnEnd(wave_.EndSample()));
      ArmTimer(end_timer_, Now() + static_cast<std::int64_t>(kEndWaitUs) * kNsPerMicrosecond,
               &PulseSpeaker::EndWaitCallback);
      // A stream closed without a drain (the server had not begun to play
      // it, or had not opened it) leaves nothing to wait for; a question
      // still shows whether the server answers, so that one that has
      // stopped is reported as one that does not play out would be.
      pa_operation* question = nullptr;
      if ((had_stream || !retired_.empty()) && drain_ == nullptr && !state_.closing()) {
        question = pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info*, void*) {}, nullptr);
      }
      const auto asking = [&] {
        return question != nullptr && pa_operation_get_state(question) == PA_OPERATION_RUNNING;
      };
      // Streams left to play out are closed once they have been heard.
      if (!retired_.empty()) {
        std::int64_t last = 0;
        for (const Retired& r : retired_) last = std::max(last, r.close_ns);
        ArmTimer(retired_timer_, last, &PulseSpeaker::RetiredCallback);
      }
      while ((drain_ != nullptr || state_.closing() || asking() || !retired_.empty()) &&
             !waited_out_ && !gone_ && Iterate()) {
      }
      if (question != nullptr) {
        if (asking()) pa_operation_cancel(question);
        pa_operation_unref(question);
      }
      if (waited_out_) std::fprintf(stderr, "velm: the sound server stopped responding\n");
    }
  }
  ForgetDrain();
  CloseStream();
  CloseRetired(std::nullopt);
  pa_mainloop_api* api = pa_mainloop_get_api(loop_);
  if (feed_timer_ != nullptr) api->time_free(feed_timer_);
  if (retired_timer_ != nullptr) api->time_free(retired_timer_);
  if (end_timer_ != nullptr) api->time_free(end_timer_);
  if (listen_timer_ != nullptr) api->time_free(listen_timer_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_mainloop_free(loop_);
}

bool PulseSpeaker::Iterate() { return pa_mainloop_iterate(loop_, 1, nullptr) >= 0; }

bool PulseSpeaker::Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) {
  // Answers the sleep does not wait for (a close's, a buffer change's) are
  // read before it, once they have come: libpulse gives up on an answer
  // unread for 30 s with a timer of its own, which would wake a quiet
  // clock, whose socket nothing else reads until its next sound.
  if (!Awaiting() && pa_context_is_pending(context_) > 0) pa_mainloop_iterate(loop_, 0, nullptr);
  sleep_ = {fds, Now() + timeout_ns, false};
  // A loop that cannot prepare (it was asked to quit: never, here) leaves
  // the sleep to the caller's descriptors alone.
  const bool prepared = pa_mainloop_prepare(loop_, -1) >= 0;
  if (prepared) {
    pa_mainloop_poll(loop_);
    pa_mainloop_dispatch(loop_);
  }
  const bool woken = prepared ? sleep_->woken : PollFor(fds, timeout_ns);
  sleep_.reset();
  if (!retired_.empty()) CloseRetired(Now() - kRetiredWaitNs);
  return woken;
}

int PulseSpeaker::PollCallback(pollfd* ufds, unsigned long nfds, int timeout_ms, void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  const std::span<pollfd> theirs(ufds, nfds);
  if (!speaker->sleep_) {
    // Connecting and the end wait on the server alone.
    return PollCount(theirs, timeout_ms < 0 ? kNsPerSecond * 3600 : timeout_ms * kNsPerMillisecond);
  }
  // The platform's sleep: its descriptors first, then the server's, for
  // whichever comes sooner of its deadline and the loop's next timer.
  // While nothing is awaited from the server, what it sends (its requests
  // for data, which the clock-led writing does not need, and the answer to
  // a close) waits in the socket until the next wake: only a hang-up or a
  // failure of its connection wakes the sleep.
  Sleeping& sleep = *speaker->sleep_;
  std::vector<pollfd>& all = speaker->poll_fds_;
  all.assign(sleep.fds.begin(), sleep.fds.end());
  all.insert(all.end(), theirs.begin(), theirs.end());
  if (!speaker->Awaiting()) {
    for (std::size_t i = sleep.fds.size(); i < all.size(); ++i) all[i].events &= ~POLLIN;
  }
  std::int64_t ns = std::max<std::int64_t>(sleep.until_ns - speaker->Now(), 0);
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

void PulseSpeaker::Queue(const Tone& tone) {
  wave_.Queue(tone);
  if (gone_) return;
  Carry(state_.OnQueued(Now(), SampleOfGrid(tone.start, kSampleRate), wave_.EndSample()));
  // What the tone asks of the server goes out now, not at the next sleep:
  // its answer (to a new stream, say) then comes while the frame is
  // presented, and is read without a wake of its own.
  pa_mainloop_iterate(loop_, 0, nullptr);
}

void PulseSpeaker::SilenceFrom(std::int64_t at) {
  // The stream drains once its writing passes the new end.
  wave_.SilenceFrom(at);
}

void PulseSpeaker::Carry(const ServerStream::Step& step) {
  if (step.close) CloseStream();
  if (step.cancel_drain && drain_ != nullptr) {
    pa_operation_cancel(drain_);
    ForgetDrain();
  }
  if (step.open) OpenStream();
  if (stream_ == nullptr) return;
  if (step.silence > 0) {
    samples_.assign(static_cast<std::size_t>(step.silence), 0);
    pa_stream_write(stream_, samples_.data(), samples_.size() * sizeof(std::int16_t), nullptr, 0,
                    PA_SEEK_RELATIVE);
  }
  if (step.count > 0) WriteSamples(step.first, step.count, step.at, step.ahead_from);
  if (step.hold) {
    pa_buffer_attr attr = BufferAttr(true);
    attr.tlength = BytesOf(kHeldTargetNs);
    attr.minreq = BytesOf(kHeldMinreqNs);
    pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
  }
  if (step.flush) {
    pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
  }
  if (step.drain && !pipewire_ && !ending_) {
    // Played out on its own, closed once heard: for the stream state, as
    // good as drained at once.
    Retire();
    if (step.wake_ns) ArmTimer(feed_timer_, *step.wake_ns, &PulseSpeaker::FeedCallback);
    Carry(state_.OnDrained());
    return;
  }
  if (step.drain) {
    drain_ = pa_stream_drain(stream_, &PulseSpeaker::DrainCallback, this);
    // The server answers once it has played what is written, which is
    // heard the lag after its place: until then, what it sends need not
    // wake the sleep.
    const std::int64_t heard_end = NsOfSample(state_.next(), kSampleRate) + lag_ns_;
    drain_heard_ns_ = heard_end + kDrainListenNs;
    ArmTimer(listen_timer_, drain_heard_ns_, &PulseSpeaker::ListenCallback);
  }
  if (step.wake_ns) ArmTimer(feed_timer_, *step.wake_ns, &PulseSpeaker::FeedCallback);
}

void PulseSpeaker::OpenStream() {
  stream_ = pa_stream_new(context_, "VELM speaker", &kSpec, nullptr);
  awaiting_start_ = stream_ != nullptr;
  if (stream_ == nullptr) {
    Carry(state_.OnLost());
    return;
  }
  pa_stream_set_state_callback(stream_, &PulseSpeaker::StreamStateCallback, this);
  pa_stream_set_started_callback(stream_, &PulseSpeaker::StartedCallback, this);
  // On PipeWire a stream lives through many ticks and is fed as they
  // come; on PulseAudio each lives for one sound, written as it is due.
  const pa_buffer_attr attr = BufferAttr(pipewire_);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    CloseStream();
    Carry(state_.OnLost());
  }
}

pa_buffer_attr PulseSpeaker::BufferAttr(bool fed) {
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = BytesOf(fed ? kTargetNs : kSparseTargetNs);
  // Playback starts with the first frame written: the prime is all the
  // buffering wanted, and the stream's timeline begins with it.
  attr.prebuf = sizeof(std::int16_t);
  // The writing follows the clock, not the server's requests: a stream for
  // one sound asks the server to send them as rarely as it can.
  attr.minreq = BytesOf(fed ? kFeedPeriodNs : kSparseMinreqNs);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  return attr;
}

void PulseSpeaker::CloseStream() {
  if (stream_ == nullptr) return;
  awaiting_start_ = false;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_started_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseSpeaker::Retire() {
  pa_buffer_attr attr = BufferAttr(false);
  attr.tlength = BytesOf(kRelaxedTargetNs);
  pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr);
  if (op != nullptr) pa_operation_unref(op);
  // Heard out the lag after the place of its last sample written (as the
  // drain's answer is listened for).
  const std::int64_t heard_end = NsOfSample(state_.next(), kSampleRate) + lag_ns_;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_started_callback(stream_, nullptr, nullptr);
  retired_.push_back({stream_, heard_end + kDrainListenNs});
  stream_ = nullptr;
  awaiting_start_ = false;
  ArmTimer(retired_timer_, heard_end + kDrainListenNs + kRetiredWaitNs,
           &PulseSpeaker::RetiredCallback);
}

void PulseSpeaker::CloseRetired(std::optional<std::int64_t> now_ns) {
  std::erase_if(retired_, [&](const Retired& r) {
    if (now_ns && *now_ns < r.close_ns) return false;
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(r.stream))) pa_stream_disconnect(r.stream);
    pa_stream_unref(r.stream);
    return true;
  });
  if (retired_.empty() && retired_timer_ != nullptr) {
    pa_context_rttime_restart(context_, retired_timer_, PA_USEC_INVALID);
  }
}

bool PulseSpeaker::Awaiting() const {
  // The stream's readiness and start anchor the sound; the drain's end
  // closes it. The server's going away is a hang-up, seen either way.
  return awaiting_start_ || ending_ || (drain_ != nullptr && Now() >= drain_heard_ns_);
}

void PulseSpeaker::ForgetDrain() {
  if (drain_ != nullptr) pa_operation_unref(drain_);
  drain_ = nullptr;
}

void PulseSpeaker::WriteSamples(std::int64_t first, std::int64_t count,
                                std::optional<std::int64_t> at,
                                std::optional<std::int64_t> ahead_from) {
  samples_.resize(static_cast<std::size_t>(count));
  const std::span<std::int16_t> all(samples_);
  const std::int64_t final_count = ahead_from ? std::clamp(*ahead_from - first, std::int64_t{0}, count)
                                              : count;
  if (final_count > 0) wave_.Render(first, all.first(static_cast<std::size_t>(final_count)));
  if (final_count < count) {
    SquareWave ahead = wave_;
    ahead.Render(first + final_count, all.subspan(static_cast<std::size_t>(final_count)));
  }
  // The first write after the start lands where the stream plays its time.
  const std::int64_t offset = at ? *at * static_cast<std::int64_t>(sizeof(std::int16_t)) : 0;
  pa_stream_write(stream_, samples_.data(), samples_.size() * sizeof(std::int16_t), nullptr, offset,
                  at ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE);
}

void PulseSpeaker::WriteAheadIfQuiet() {
  if (pipewire_ || ending_ || !sleep_ || stream_ == nullptr) return;
  const ServerStream::Step step = state_.WriteAhead(Now(), wave_.EndSample(), sleep_->until_ns);
  if (step == ServerStream::Step{}) return;
  pa_context_rttime_restart(context_, feed_timer_, PA_USEC_INVALID);
  Carry(step);
}

void PulseSpeaker::ArmTimer(pa_time_event*& event, std::int64_t at_ns, pa_time_event_cb_t callback) {
  const auto at_us = static_cast<pa_usec_t>(rt_offset_us_ + (at_ns + kNsPerMicrosecond - 1) / kNsPerMicrosecond);
  if (event == nullptr) {
    event = pa_context_rttime_new(context_, at_us, callback, this);
  } else {
    pa_context_rttime_restart(context_, event, at_us);
  }
}

void PulseSpeaker::OnContextState() {
  const pa_context_state_t state = pa_context_get_state(context_);
  if (!PA_CONTEXT_IS_GOOD(state) && ready_ && !gone_) {
    gone_ = true;
    std::fprintf(stderr, "velm: the sound server went away (%s); the clock runs silently\n",
                 pa_strerror(pa_context_errno(context_)));
    ForgetDrain();
    CloseStream();
    CloseRetired(std::nullopt);
    state_.OnLost();
  }
}

void PulseSpeaker::OnStreamState() {
  if (stream_ == nullptr) return;
  const pa_stream_state_t state = pa_stream_get_state(stream_);
  if (state == PA_STREAM_READY) {
    Carry(state_.OnReady());
  } else if (!PA_STREAM_IS_GOOD(state)) {
    // The server refused or removed the stream: the next tone tries anew.
    ForgetDrain();
    CloseStream();
    Carry(state_.OnLost());
  }
}

void PulseSpeaker::ContextStateCallback(pa_context*, void* self) {
  static_cast<PulseSpeaker*>(self)->OnContextState();
}

void PulseSpeaker::ServerInfoCallback(pa_context*, const pa_server_info* info, void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  speaker->pipewire_ = info != nullptr && info->server_name != nullptr &&
                       std::strstr(info->server_name, "PipeWire") != nullptr;
}

void PulseSpeaker::StreamStateCallback(pa_stream*, void* self) {
  static_cast<PulseSpeaker*>(self)->OnStreamState();
}

void PulseSpeaker::StartedCallback(pa_stream*, void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  speaker->awaiting_start_ = false;
  const ServerStream::Step step = speaker->state_.OnStarted(speaker->Now(), speaker->wave_.EndSample());
  speaker->Carry(step);
  speaker->WriteAheadIfQuiet();
  // Nothing is awaited from the server now: the answers to closing the
  // streams heard out come at no cost.
  speaker->CloseRetired(speaker->Now());
}

void PulseSpeaker::DrainCallback(pa_stream*, int, void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  speaker->ForgetDrain();
  if (speaker->ending_) return;
  speaker->Carry(speaker->state_.OnDrained());
}

void PulseSpeaker::FeedCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  const ServerStream::Step step = speaker->state_.Feed(speaker->Now(), speaker->wave_.EndSample());
  speaker->Carry(step);
  speaker->WriteAheadIfQuiet();
}

void PulseSpeaker::ListenCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*) {
  // Only ends the sleep, so that the next one listens to the server.
}

void PulseSpeaker::RetiredCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                   void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  // At the end a stream is closed as soon as it has been heard.
  speaker->CloseRetired(speaker->Now() - (speaker->ending_ ? 0 : kRetiredWaitNs));
}

void PulseSpeaker::EndWaitCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                   void* self) {
  auto* speaker = static_cast<PulseSpeaker*>(self);
  speaker->waited_out_ = true;
}

}  // namespace velm
