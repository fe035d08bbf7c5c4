// The sound server stream's states and what each event makes of them.
#include "console/server_stream.h"

#include <algorithm>

#include "console/sample_time.h"

namespace velm {

ServerStream::ServerStream(const Timing& timing) : timing_(timing) {}

std::int64_t ServerStream::Frontier(std::int64_t now_ns) const {
  return SampleAtNs(now_ns - timing_.render_lag_ns, timing_.rate);
}

std::int64_t ServerStream::HeldUntil() const {
  return NsOfSample(next_, timing_.rate) + timing_.lag_ns + shift_;
}

ServerStream::Step ServerStream::OnQueued(std::int64_t now_ns, std::int64_t start, std::int64_t end) {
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
    case State::kDraining:
      // The server still plays what was written, with room for the next
      // write: the stream goes on where it was.
      if (now_ns + timing_.margin_ns <= HeldUntil()) {
        state_ = State::kSounding;
        step.cancel_drain = true;
        return Write(now_ns, end, step);
      }
      if (!reopen_) pending_start_ = start;
      reopen_ = true;
      break;
  }
  return step;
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
  // The stream's sample 0 plays now: sample s of the sound is heard at its
  // time plus the lag from the stream's sample s - origin on.
  const std::int64_t origin = SampleAtNs(now_ns - timing_.lag_ns, timing_.rate);
  // The earliest sound that a write now still reaches in time.
  const std::int64_t reach = SampleAtNs(now_ns + timing_.margin_ns - timing_.lag_ns, timing_.rate);
  next_ = std::max(pending_start_, SampleAtNs(NsOfSample(reach, timing_.rate) - timing_.max_late_ns,
                                              timing_.rate));
  shift_ = 0;
  if (next_ < reach) {
    // Too late for its first tone: the stream plays it from the reach on.
    shift_ = NsOfSample(reach, timing_.rate) - NsOfSample(next_, timing_.rate);
  }
  seek_ = std::max(next_, reach) - origin;
  return Write(now_ns, end, {});
}

ServerStream::Step ServerStream::Feed(std::int64_t now_ns, std::int64_t end) {
  if (state_ != State::kSounding || !started_) return {};
  return Write(now_ns, end, {});
}

ServerStream::Step ServerStream::Write(std::int64_t now_ns, std::int64_t end, Step step) {
  // Only what is final (the render lag behind the present, shifted with a
  // stream heard late) and not yet written.
  const std::int64_t frontier =
      std::max(SampleAtNs(now_ns - timing_.render_lag_ns - shift_, timing_.rate), next_);
  if (frontier > next_) {
    step.at = seek_;
    seek_.reset();
    step.first = next_;
    step.count = frontier - next_;
    next_ = frontier;
  }
  if (next_ >= end) {
    state_ = State::kDraining;
    step.drain = true;
    return step;
  }
  const std::int64_t due = NsOfSample(std::max(end, next_ + 1), timing_.rate) +
                           timing_.render_lag_ns + shift_;
  step.wake_ns = std::min(now_ns + timing_.feed_period_ns, std::max(due, now_ns));
  return step;
}

ServerStream::Step ServerStream::OnDrained() {
  if (state_ != State::kDraining) return {};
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
    case State::kDraining:
      step.cancel_drain = state_ == State::kDraining;
      if (started_ && !seek_ && end > next_) {
        step.first = next_;
        step.count = end - next_;
        next_ = end;
      }
      step.drain = true;
      state_ = State::kDraining;
      break;
  }
  return step;
}

}  // namespace velm
