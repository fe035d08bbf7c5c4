// The sound server stream's states and what each event makes of them.
#include "platform/desktop/pulse/server_stream.h"

#include <algorithm>

#include "console/sound/sample_time.h"

namespace velm {

ServerStream::ServerStream(const Timing& timing) : timing_(timing) {}

std::int64_t ServerStream::Frontier(std::int64_t now_ns) const {
  return SampleAtNs(now_ns - timing_.render_lag_ns, timing_.rate);
}

std::int64_t ServerStream::HeardNs(std::int64_t s) const {
  return NsOfSample(s, timing_.rate) + timing_.lag_ns + shift_;
}

std::int64_t ServerStream::HeldUntil() const { return HeardNs(written_end_); }

std::int64_t ServerStream::FinalNs(std::int64_t s) const {
  return NsOfSample(s, timing_.rate) + timing_.render_lag_ns + shift_;
}

void ServerStream::WriteTo(Step& step, std::int64_t to) {
  if (step.count == 0) {
    step.at = seek_;
    seek_.reset();
    step.first = next_;
  }
  step.count = to - step.first;
  next_ = to;
}

ServerStream::Step ServerStream::OnQueued(std::int64_t now_ns, std::int64_t start,
                                          std::int64_t end) {
  Step step;
  if (ending_) return step;
  switch (state_) {
    case State::kAsleep:
      state_ = State::kStarting;
      pending_start_ = start;
      step.open = true;
      break;
    case State::kStarting:
    case State::kSounding:
      break;
    case State::kHolding:
      return GoOn(now_ns, start, end, step);
    case State::kDraining:
      // The server still plays what was written, with room for the next
      // write: the stream goes on where it was.
      if (now_ns + timing_.margin_ns <= HeldUntil()) {
        step.cancel_drain = true;
        return GoOn(now_ns, start, end, step);
      }
      if (!reopen_) pending_start_ = start;
      reopen_ = true;
      break;
  }
  return step;
}

ServerStream::Step ServerStream::GoOn(std::int64_t now_ns, std::int64_t start, std::int64_t end,
                                      Step step) {
  state_ = State::kSounding;
  // The earliest sample a write still reaches in time; the tone's start
  // changes a few samples before it; the sound before stays as written.
  const std::int64_t reach =
      SampleAtNs(now_ns + timing_.margin_ns - timing_.lag_ns - shift_, timing_.rate);
  const std::int64_t back = std::max({reach, start - timing_.lead, sound_end_});
  // Only a held stream is written over: it holds silence written ahead.
  if (held_ && back < next_) {
    next_ = back;
    seek_ = next_ + offset_;
  }
  return Write(now_ns, end, step);
}

ServerStream::Step ServerStream::OnReady() {
  if (state_ != State::kStarting) return {};
  state_ = State::kSounding;
  started_ = false;
  Step step;
  step.silence = SampleAtNs(timing_.prime_ns, timing_.rate);
  return step;
}

ServerStream::Step ServerStream::OnStarted(std::int64_t now_ns, std::int64_t end) {
  if (state_ != State::kSounding || started_) return {};
  started_ = true;
  started_ns_ = now_ns;
  held_ = false;
  // The stream's sample 0 plays now: sample s of the sound is heard at its
  // time plus the lag from the stream's sample s - origin on.
  const std::int64_t origin = SampleAtNs(now_ns - timing_.lag_ns, timing_.rate);
  // The earliest sound that a write now still reaches in time.
  const std::int64_t reach = SampleAtNs(now_ns + timing_.margin_ns - timing_.lag_ns, timing_.rate);
  next_ = std::max(pending_start_,
                   SampleAtNs(NsOfSample(reach, timing_.rate) - timing_.max_late_ns, timing_.rate));
  shift_ = 0;
  if (next_ < reach) {
    // Too late for its first tone: the stream plays it from the reach on.
    shift_ = NsOfSample(reach, timing_.rate) - NsOfSample(next_, timing_.rate);
  }
  seek_ = std::max(next_, reach) - origin;
  offset_ = *seek_ - next_;
  sound_end_ = next_;
  written_end_ = next_;
  return Write(now_ns, end, {});
}

ServerStream::Step ServerStream::Feed(std::int64_t now_ns, std::int64_t end) {
  if (!started_) return {};
  switch (state_) {
    case State::kSounding:
      return Write(now_ns, end, {});
    case State::kHolding:
      if (Frontier(now_ns - shift_) < next_) return {.wake_ns = FinalNs(next_)};
      // Nothing came while the silence lasted: it is played out.
      state_ = State::kDraining;
      return {.drain = true};
    case State::kDraining:
      if (!close_ns_) return {};
      if (now_ns < *close_ns_) return {.wake_ns = *close_ns_};
      close_ns_.reset();
      // The rest is dropped; the drain then shows that the server answers.
      return {.flush = true, .drain = true};
    default:
      return {};
  }
}

ServerStream::Step ServerStream::Write(std::int64_t now_ns, std::int64_t end, Step step) {
  // Only what is final (the render lag behind the present, shifted with a
  // stream heard late) and not yet written.
  const std::int64_t frontier = std::max(Frontier(now_ns - shift_), next_);
  if (frontier > next_) WriteTo(step, frontier);
  if (next_ >= end) {
    sound_end_ = std::max(end, sound_end_);
    if (timing_.hold_ns > 0 && now_ns - started_ns_ < timing_.max_life_ns) {
      // The silence of the hold goes with the sound's last write.
      const std::int64_t hold_end = std::max(
          SampleAtNs(NsOfSample(end, timing_.rate) + timing_.hold_ns, timing_.rate), written_end_);
      if (hold_end > next_) WriteTo(step, hold_end);
      written_end_ = std::max(written_end_, next_);
      state_ = State::kHolding;
      step.hold = !held_;
      held_ = true;
      step.wake_ns = FinalNs(next_);
      return step;
    }
    written_end_ = std::max(written_end_, next_);
    state_ = State::kDraining;
    step.drain = true;
    return step;
  }
  // The stream is fed every feed period; over silence written ahead (a tone
  // that goes on in a held stream) that counts from the tone's place, so a
  // tick queued a little before its start is written in one go.
  std::int64_t limit = now_ns + timing_.feed_period_ns;
  if (written_end_ > next_) {
    limit = std::max(limit, FinalNs(next_) + timing_.feed_period_ns);
  }
  written_end_ = std::max(written_end_, next_);
  const std::int64_t due = FinalNs(std::max(end, next_ + 1));
  step.wake_ns = std::min(limit, std::max(due, now_ns));
  return step;
}

ServerStream::Step ServerStream::WriteAhead(std::int64_t now_ns, std::int64_t end,
                                            std::int64_t quiet_until_ns) {
  if (state_ != State::kSounding || !started_ || next_ >= end) return {};
  // Only the last of a sound, and only when no tone can be queued to join
  // it before it is final: a sound queued in parts (the start-up's chime)
  // stays in one stream, fed as it is due.
  const std::int64_t final_ns = FinalNs(end);
  if (final_ns - now_ns > timing_.write_ahead_ns || quiet_until_ns <= final_ns) return {};
  Step step;
  const std::int64_t from = next_;
  WriteTo(step, end);
  step.ahead_from = from;
  sound_end_ = std::max(end, sound_end_);
  written_end_ = std::max(written_end_, next_);
  state_ = State::kDraining;
  step.drain = true;
  return step;
}

ServerStream::Step ServerStream::OnDrained() {
  if (state_ != State::kDraining || close_ns_) return {};
  Step step;
  step.close = true;
  state_ = State::kAsleep;
  if (reopen_ && !ending_) {
    reopen_ = false;
    state_ = State::kStarting;
    step.open = true;
  }
  return step;
}

ServerStream::Step ServerStream::OnLost() {
  reopen_ = false;
  seek_.reset();
  close_ns_.reset();
  state_ = State::kAsleep;
  return {};
}

ServerStream::Step ServerStream::OnEnd(std::int64_t end) {
  ending_ = true;
  reopen_ = false;
  Step step;
  switch (state_) {
    case State::kAsleep:
      break;
    case State::kStarting:
      // Nothing was written yet: there is nothing to fade.
      step.close = true;
      state_ = State::kAsleep;
      break;
    case State::kSounding:
      if (!started_) {
        // Only the prime is written: the server has not begun to play the
        // stream (a sink that starts new streams late), so nothing of the
        // sound is to be heard; the silence is not waited for.
        step.close = true;
        state_ = State::kAsleep;
        break;
      }
      [[fallthrough]];
    case State::kHolding:
    case State::kDraining:
      step.cancel_drain = state_ == State::kDraining && !close_ns_;
      if (started_ && end > next_) WriteTo(step, end);
      written_end_ = std::max(written_end_, next_);
      // Where what is heard of the sound ends: what was just written, or,
      // once everything queued was written, the sound's end.
      const std::int64_t heard_end = state_ == State::kSounding ? next_ : sound_end_;
      if (held_ && written_end_ > heard_end) {
        // Silence of the hold follows: rather than play it out, the stream
        // drops it once the sound is heard.
        close_ns_ = HeardNs(heard_end);
        step.wake_ns = close_ns_;
      } else {
        step.drain = true;
      }
      state_ = State::kDraining;
      break;
  }
  return step;
}

}  // namespace velm
