// Carrying out the stream's steps on the sound server, and the end's play-out.
#include "platform/desktop/pulse/pulse_speaker.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/sound/sample_time.h"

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

// How long the end waits for the server to play out the fade. A server
// that plays answers within the lag; one that has stopped never does.
constexpr std::int64_t kEndWaitNs = 250 * kNsPerMillisecond;

constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16NE, kSampleRate, 1};

// The stream's timing; `held` for a server on which a stream is kept
// between ticks.
ServerStream::Timing StreamTiming(bool held) {
  ServerStream::Timing timing{kSampleRate,   kLagNs,    kRenderLagNs, kPrimeNs,
                              kFeedPeriodNs, kMarginNs, kMaxLateNs};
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

// `fed`: for a stream held and fed through many sounds (PipeWire's);
// otherwise for one that lives for one sound.
pa_buffer_attr BufferAttr(bool fed) {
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

// Lets an operation run on in the server: its answer is not waited for.
void LetRun(pa_operation* operation) { const PulseOperation unwatched(operation); }

}  // namespace

PulseSpeaker::PulseSpeaker(const PosixClock& clock, int volume_percent, Say say)
    : say_(std::move(say)),
      connection_(clock, *this),
      wave_(kSampleRate, volume_percent),
      state_(StreamTiming(connection_.pipewire())),
      lag_ns_(connection_.pipewire() ? kHeldLagNs : kLagNs),
      feed_timer_(connection_, [this] { OnFeed(); }),
      listen_timer_(connection_, {}),  // it only ends the sleep, so that the next one listens
      retired_timer_(connection_, [this] {
        // At the end a stream is closed as soon as it has been heard.
        CloseRetired(Now() - (ending_ ? 0 : kRetiredWaitNs));
      }) {}

PulseSpeaker::~PulseSpeaker() { PlayOut(); }

void PulseSpeaker::PlayOut() {
  // The sound fades out where the stream has got to; what is left of it is
  // written and played out before the stream closes.
  wave_.SilenceFrom(0);
  if (connection_.gone()) return;
  ending_ = true;
  const bool had_stream = stream_ != nullptr;
  Carry(state_.OnEnd(wave_.EndSample()));
  const std::int64_t deadline_ns = Now() + kEndWaitNs;
  // A stream closed without a drain (the server had not begun to play it,
  // or had not opened it) leaves nothing to wait for; a question still
  // shows whether the server answers, so that one that has stopped is
  // reported as one that does not play out would be.
  PulseOperation question;
  if ((had_stream || !retired_.empty()) && drain_ == nullptr && !state_.closing()) {
    question.reset(pa_context_get_server_info(
        connection_.context(), [](pa_context*, const pa_server_info*, void*) {}, nullptr));
  }
  const auto asking = [&] {
    return question != nullptr && pa_operation_get_state(question.get()) == PA_OPERATION_RUNNING;
  };
  // Streams left to play out are closed once they have been heard.
  if (!retired_.empty()) {
    std::int64_t last = 0;
    for (const Retired& r : retired_) last = std::max(last, r.close_ns);
    retired_timer_.At(last);
  }
  const PulseConnection::Wait wait = connection_.RunUntil(deadline_ns, [&] {
    return drain_ == nullptr && !state_.closing() && !asking() && retired_.empty();
  });
  if (asking()) pa_operation_cancel(question.get());
  if (wait == PulseConnection::Wait::kOutOfTime && say_) {
    say_("the sound server stopped responding");
  }
}

bool PulseSpeaker::Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) {
  const bool woken = connection_.Sleep(fds, timeout_ns);
  if (!retired_.empty()) CloseRetired(Now() - kRetiredWaitNs);
  return woken;
}

void PulseSpeaker::Queue(const Tone& tone) {
  wave_.Queue(tone);
  if (connection_.gone()) return;
  Carry(state_.OnQueued(Now(), SampleOfGrid(tone.start, kSampleRate), wave_.EndSample()));
  // What the tone asks of the server goes out now, not at the next sleep:
  // its answer (to a new stream, say) then comes while the frame is
  // presented, and is read without a wake of its own.
  connection_.Turn();
}

void PulseSpeaker::SilenceFrom(std::int64_t at) {
  // The stream drains once its writing passes the new end.
  wave_.SilenceFrom(at);
}

void PulseSpeaker::Carry(const ServerStream::Step& step) {
  if (step.close) CloseStream();
  if (step.cancel_drain && drain_ != nullptr) {
    pa_operation_cancel(drain_.get());
    ForgetDrain();
  }
  if (step.open) OpenStream();
  if (stream_ == nullptr) return;
  if (step.silence > 0) {
    samples_.assign(static_cast<std::size_t>(step.silence), 0);
    pa_stream_write(stream_.get(), samples_.data(), samples_.size() * sizeof(std::int16_t), nullptr,
                    0, PA_SEEK_RELATIVE);
  }
  if (step.count > 0) WriteSamples(step.first, step.count, step.at, step.ahead_from);
  if (step.hold) {
    pa_buffer_attr attr = BufferAttr(true);
    attr.tlength = BytesOf(kHeldTargetNs);
    attr.minreq = BytesOf(kHeldMinreqNs);
    LetRun(pa_stream_set_buffer_attr(stream_.get(), &attr, nullptr, nullptr));
  }
  if (step.flush) LetRun(pa_stream_flush(stream_.get(), nullptr, nullptr));
  if (step.drain && !connection_.pipewire() && !ending_) {
    // Played out on its own, closed once heard: for the stream state, as
    // good as drained at once.
    Retire();
    if (step.wake_ns) feed_timer_.At(*step.wake_ns);
    Carry(state_.OnDrained());
    return;
  }
  if (step.drain) {
    drain_.reset(pa_stream_drain(
        stream_.get(),
        [](pa_stream*, int, void* self) { static_cast<PulseSpeaker*>(self)->OnDrained(); }, this));
    // The server answers once it has played what is written, which is
    // heard the lag after its place: until then, what it sends need not
    // wake the sleep.
    const std::int64_t heard_end = NsOfSample(state_.next(), kSampleRate) + lag_ns_;
    drain_heard_ns_ = heard_end + kDrainListenNs;
    listen_timer_.At(drain_heard_ns_);
  }
  if (step.wake_ns) feed_timer_.At(*step.wake_ns);
}

void PulseSpeaker::OpenStream() {
  stream_.reset(pa_stream_new(connection_.context(), "VELM speaker", &kSpec, nullptr));
  awaiting_start_ = stream_ != nullptr;
  if (stream_ == nullptr) {
    Carry(state_.OnLost());
    return;
  }
  pa_stream_set_state_callback(
      stream_.get(),
      [](pa_stream*, void* self) { static_cast<PulseSpeaker*>(self)->OnStreamState(); }, this);
  pa_stream_set_started_callback(
      stream_.get(), [](pa_stream*, void* self) { static_cast<PulseSpeaker*>(self)->OnStarted(); },
      this);
  // On PipeWire a stream lives through many ticks and is fed as they
  // come; on PulseAudio each lives for one sound, written as it is due.
  const pa_buffer_attr attr = BufferAttr(connection_.pipewire());
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_playback(stream_.get(), nullptr, &attr, flags, nullptr, nullptr) < 0) {
    CloseStream();
    Carry(state_.OnLost());
  }
}

void PulseSpeaker::CloseStream() {
  awaiting_start_ = false;
  stream_.reset();
}

void PulseSpeaker::Retire() {
  pa_buffer_attr attr = BufferAttr(false);
  attr.tlength = BytesOf(kRelaxedTargetNs);
  LetRun(pa_stream_set_buffer_attr(stream_.get(), &attr, nullptr, nullptr));
  // Heard out the lag after the place of its last sample written (as the
  // drain's answer is listened for).
  const std::int64_t heard_end = NsOfSample(state_.next(), kSampleRate) + lag_ns_;
  pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
  pa_stream_set_started_callback(stream_.get(), nullptr, nullptr);
  retired_.push_back({PulseRetiredStream(stream_.release()), heard_end + kDrainListenNs});
  awaiting_start_ = false;
  retired_timer_.At(heard_end + kDrainListenNs + kRetiredWaitNs);
}

void PulseSpeaker::CloseRetired(std::optional<std::int64_t> now_ns) {
  std::erase_if(retired_, [&](const Retired& r) { return !now_ns || *now_ns >= r.close_ns; });
  if (retired_.empty()) retired_timer_.Disarm();
}

bool PulseSpeaker::Awaiting() const {
  // The stream's readiness and start anchor the sound; the drain's end
  // closes it. The server's going away is a hang-up, seen either way.
  return awaiting_start_ || ending_ || (drain_ != nullptr && Now() >= drain_heard_ns_);
}

void PulseSpeaker::ForgetDrain() { drain_.reset(); }

void PulseSpeaker::WriteSamples(std::int64_t first, std::int64_t count,
                                std::optional<std::int64_t> at,
                                std::optional<std::int64_t> ahead_from) {
  samples_.resize(static_cast<std::size_t>(count));
  const std::span<std::int16_t> all(samples_);
  const std::int64_t final_count =
      ahead_from ? std::clamp(*ahead_from - first, std::int64_t{0}, count) : count;
  if (final_count > 0) wave_.Render(first, all.first(static_cast<std::size_t>(final_count)));
  if (final_count < count) {
    SquareWave ahead = wave_;
    ahead.Render(first + final_count, all.subspan(static_cast<std::size_t>(final_count)));
  }
  // The first write after the start lands where the stream plays its time.
  const std::int64_t offset = at ? *at * static_cast<std::int64_t>(sizeof(std::int16_t)) : 0;
  pa_stream_write(stream_.get(), samples_.data(), samples_.size() * sizeof(std::int16_t), nullptr,
                  offset, at ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE);
}

void PulseSpeaker::WriteAheadIfQuiet() {
  const std::optional<std::int64_t> sleep_end_ns = connection_.sleep_end_ns();
  if (connection_.pipewire() || ending_ || !sleep_end_ns || stream_ == nullptr) return;
  const ServerStream::Step step = state_.WriteAhead(Now(), wave_.EndSample(), *sleep_end_ns);
  if (step == ServerStream::Step{}) return;
  feed_timer_.Disarm();
  Carry(step);
}

void PulseSpeaker::OnServerLost(const std::string& reason) {
  if (say_) say_("the sound server went away (" + reason + "); the clock runs silently");
  ForgetDrain();
  CloseStream();
  CloseRetired(std::nullopt);
  state_.OnLost();
}

void PulseSpeaker::OnStreamState() {
  if (stream_ == nullptr) return;
  const pa_stream_state_t state = pa_stream_get_state(stream_.get());
  if (state == PA_STREAM_READY) {
    Carry(state_.OnReady());
  } else if (!PA_STREAM_IS_GOOD(state)) {
    // The server refused or removed the stream: the next tone tries anew.
    ForgetDrain();
    CloseStream();
    Carry(state_.OnLost());
  }
}

void PulseSpeaker::OnStarted() {
  awaiting_start_ = false;
  Carry(state_.OnStarted(Now(), wave_.EndSample()));
  WriteAheadIfQuiet();
  // Nothing is awaited from the server now: the answers to closing the
  // streams heard out come at no cost.
  CloseRetired(Now());
}

void PulseSpeaker::OnDrained() {
  ForgetDrain();
  if (ending_) return;
  Carry(state_.OnDrained());
}

void PulseSpeaker::OnFeed() {
  Carry(state_.Feed(Now(), wave_.EndSample()));
  WriteAheadIfQuiet();
}

}  // namespace velm
