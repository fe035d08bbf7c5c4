// The sound server stream's states and what each event makes of them.
#include "console/server_stream.h"

#include <algorithm>

#include "console/sample_time.h"

namespace velm {

ServerStream::ServerStream(const Timing& timing) : timing_(timing) {}

std::int64_t ServerStream::Frontier(std::int64_t now_ns) const {
  return SampleAtNs(now_ns - timing_.render_lag_ns, timing_.rate);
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
      // The server still plays what was written (with a feed period to
      // spare): the stream goes on where it was.
      if (now_ns + timing_.feed_period_ns <= held_until_ns_) {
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

ServerStream::Step ServerStream::OnReady(std::int64_t now_ns, std::int64_t end) {
  if (state_ != State::kStarting) return {};
  state_ = State::kSounding;
  // A stream that took longer to open than the lag and the prime begins at
  // its tone instead: heard late, but whole.
  next_ = std::min(SampleAtNs(now_ns - timing_.render_lag_ns - timing_.prime_ns, timing_.rate),
                   pending_start_);
  held_until_ns_ = now_ns;
  return Write(now_ns, end, {});
}

ServerStream::Step ServerStream::Feed(std::int64_t now_ns, std::int64_t end) {
  if (state_ != State::kSounding) return {};
  return Write(now_ns, end, {});
}

ServerStream::Step ServerStream::Write(std::int64_t now_ns, std::int64_t end, Step step) {
  const std::int64_t frontier = std::max(Frontier(now_ns), next_);
  step.first = next_;
  step.count = frontier - next_;
  // What was written before plays on for the time it spans past the
  // frontier now; what is written now, for the prime beyond.
  if (step.count > 0) held_until_ns_ = now_ns + timing_.prime_ns;
  next_ = frontier;
  if (next_ >= end) {
    state_ = State::kDraining;
    step.drain = true;
    return step;
  }
  const std::int64_t due = NsOfSample(end, timing_.rate) + timing_.render_lag_ns;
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
  Step step;
  reopen_ = false;
  state_ = State::kAsleep;
  return step;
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
      step.first = next_;
      step.count = std::max<std::int64_t>(end - next_, 0);
      next_ += step.count;
      step.drain = true;
      state_ = State::kDraining;
      break;
  }
  return step;
}

}  // namespace velm
