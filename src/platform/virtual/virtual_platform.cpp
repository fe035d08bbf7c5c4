// The simulated platform: scripted clocks, keys and snapshots, and a log of
// the tones that sounded.
#include "platform/virtual/virtual_platform.h"

#include <algorithm>
#include <utility>

#include "base/time_units.h"

namespace velm {

VirtualPlatform::VirtualPlatform(Script script) : script_(std::move(script)) {
  auto by_time = [](const auto& a, const auto& b) { return a.at_ns < b.at_ns; };
  std::stable_sort(script_.keys.begin(), script_.keys.end(), by_time);
  std::stable_sort(script_.steps.begin(), script_.steps.end(), by_time);
}

void VirtualPlatform::ApplyDueSteps() {
  while (next_step_ < script_.steps.size() && script_.steps[next_step_].at_ns <= now_ns_) {
    wall_offset_ns_ += script_.steps[next_step_].offset_ns;
    ++next_step_;
  }
}

std::int64_t VirtualPlatform::LocalTimeOfDayNs() {
  ApplyDueSteps();
  std::int64_t t = (script_.start_ns_of_day + now_ns_ + wall_offset_ns_) % kNsPerDay;
  if (t < 0) t += kNsPerDay;
  return t;
}

void VirtualPlatform::WaitUntil(std::int64_t deadline_ns) {
  if (reached_until_) return;
  // Time stops at the next scripted event so that none is passed over.
  std::int64_t target = std::max(deadline_ns, now_ns_);
  if (next_key_ < script_.keys.size())
    target = std::min(target, std::max(script_.keys[next_key_].at_ns, now_ns_));
  if (next_step_ < script_.steps.size())
    target = std::min(target, std::max(script_.steps[next_step_].at_ns, now_ns_));
  if (script_.until_ns) target = std::min(target, std::max(*script_.until_ns, now_ns_));
  if (target > now_ns_) {
    // The screen as it stands now is final for this instant once time
    // moves; every snapshot left is due later, and time stops at the next.
    TakeDueSnapshots();
    if (next_snapshot_ < snapshots_.size())
      target = std::min(target, snapshots_[next_snapshot_].at_ns);
  }
  now_ns_ = target;

  ApplyDueSteps();
  if (script_.until_ns && now_ns_ >= *script_.until_ns) reached_until_ = true;
  HandOverFinalTones();
}

void VirtualPlatform::OnFinalTones(std::function<void(const Tone&)> tone,
                                   std::function<void(std::int64_t)> through) {
  on_final_tone_ = std::move(tone);
  on_tones_through_ = std::move(through);
  HandOverFinalTones();
}

void VirtualPlatform::HandOverFinalTones() {
  if (!on_final_tone_) return;
  const std::int64_t now = GridAt(now_ns_);
  while (!tones_.empty() && tones_.front().end() <= now) {
    on_final_tone_(tones_.front());
    tones_.pop_front();
  }
  if (on_tones_through_)
    on_tones_through_(tones_.empty() ? now : std::min(now, tones_.front().start));
}

void VirtualPlatform::FinishTones() {
  if (!on_final_tone_) return;
  std::int64_t end = GridAt(now_ns_);
  for (; !tones_.empty(); tones_.pop_front()) {
    on_final_tone_(tones_.front());
    end = std::max(end, tones_.front().end());
  }
  if (on_tones_through_) on_tones_through_(end);
}

bool VirtualPlatform::PumpEvents(KeyBuffer& keys) {
  while (next_key_ < script_.keys.size() && script_.keys[next_key_].at_ns <= now_ns_) {
    keys.Push(script_.keys[next_key_].key);
    ++next_key_;
  }
  return reached_until_;
}

void VirtualPlatform::Present(const Framebuffer& frame, Rect changed) {
  last_frame_ = &frame;
  if (on_present_) on_present_(frame, changed, now_ns_);
}

void VirtualPlatform::QueueTone(const Tone& tone) { tones_.push_back(tone); }

void VirtualPlatform::SilenceFrom(std::int64_t at) {
  while (!tones_.empty() && tones_.back().start >= at) tones_.pop_back();
  if (!tones_.empty() && tones_.back().end() > at) tones_.back().length = at - tones_.back().start;
}

std::string VirtualPlatform::Notify(std::string_view summary, std::string_view body) {
  notices_.push_back(Notice{std::string(summary), std::string(body), now_ns_});
  return "";
}

void VirtualPlatform::Shutdown() {
  shut_down_ = true;
  TakeDueSnapshots();
}

void VirtualPlatform::AddSnapshot(std::int64_t at_ns, FrameCallback callback) {
  // Kept in time order; a new one goes after those due at the same time.
  const auto pending = snapshots_.begin() + static_cast<std::ptrdiff_t>(next_snapshot_);
  const auto place =
      std::upper_bound(pending, snapshots_.end(), at_ns,
                       [](std::int64_t t, const Snapshot& s) { return t < s.at_ns; });
  snapshots_.insert(place, Snapshot{at_ns, std::move(callback)});
}

void VirtualPlatform::TakeDueSnapshots() {
  while (next_snapshot_ < snapshots_.size() && snapshots_[next_snapshot_].at_ns <= now_ns_) {
    // The callback may add snapshots, which can move the vector: take it out first.
    FrameCallback callback = std::move(snapshots_[next_snapshot_].callback);
    ++next_snapshot_;
    callback(LastFrame());
  }
}

void VirtualPlatform::OnPresent(
    std::function<void(const Framebuffer&, Rect, std::int64_t)> callback) {
  on_present_ = std::move(callback);
}

std::vector<Tone> VirtualPlatform::ToneLog() const { return {tones_.begin(), tones_.end()}; }

const Framebuffer& VirtualPlatform::LastFrame() const {
  return last_frame_ != nullptr ? *last_frame_ : blank_;
}

}  // namespace velm
