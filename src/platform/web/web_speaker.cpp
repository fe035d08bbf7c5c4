// The page's speaker: the tones rendered ahead with their tail, and what
// the page's script is asked to play, stop and close.
#include "platform/web/web_speaker.h"

#include <algorithm>
#include <span>

#include "base/time_units.h"
#include "console/sound/band_limited_step.h"
#include "console/sound/volume.h"
#include "platform/web/page_script.h"

namespace velm {

namespace {

constexpr int kHalfWidth = BandLimitedStep::kHalfWidth;

}  // namespace

WebSpeaker::WebSpeaker() : rate_(AudioOpen()) {
  if (rate_ > 0) wave_.emplace(rate_, kDefaultVolumePercent);
}

void WebSpeaker::Queue(const Tone& tone, std::int64_t now_ns) {
  sound_end_ns_ = std::max(sound_end_ns_, NsOfGrid(tone.end()));
  if (!wave_) return;
  const std::int64_t first = SampleOfGrid(tone.start, rate_);
  // The wave looks kHalfWidth samples ahead: a tone that starts further
  // off than that after the tail leaves it as it was rendered.
  SettleTail(first - kHalfWidth >= tail_end_);
  wave_->Queue(tone);
  if (first - kHalfWidth > rendered_) rendered_ = first - kHalfWidth;  // silence before it
  RenderAhead(SampleOfGrid(tone.end(), rate_) - SquareWave::kLookaheadSamples,
              wave_->EndSample() + kHalfWidth, now_ns);
}

void WebSpeaker::SilenceFrom(std::int64_t at, std::int64_t now_ns) {
  sound_end_ns_ = std::min(sound_end_ns_, std::max(NsOfGrid(at), now_ns));
  if (!wave_) return;
  SettleTail(false);
  wave_->SilenceFrom(at);
  const std::int64_t cut = SampleOfGrid(at, rate_);
  if (rendered_ > cut) {
    // What is already final reaches past the silence: it is cut off there.
    AudioStopAllAt(static_cast<double>(cut), rate_);
    return;
  }
  // The sound ends at the silence, faded as the wave fades it.
  RenderAhead(rendered_, wave_->EndSample() + kHalfWidth, now_ns);
}

void WebSpeaker::Close() {
  if (rate_ > 0) AudioClose();
  wave_.reset();
  before_tail_.reset();
}

void WebSpeaker::SettleTail(bool keep) {
  if (tail_end_ <= rendered_) return;
  if (keep) {
    rendered_ = tail_end_;
  } else {
    if (played_until_ == tail_end_) {
      AudioStopLastAt(static_cast<double>(rendered_), rate_);
      played_until_ = rendered_;
    }
    wave_ = std::move(before_tail_);
  }
  tail_end_ = rendered_;
  before_tail_.reset();
}

void WebSpeaker::RenderAhead(std::int64_t final_end, std::int64_t tail_end, std::int64_t now_ns) {
  final_end = std::max(final_end, rendered_);
  tail_end = std::max(tail_end, final_end);
  if (tail_end <= rendered_) return;
  const std::int64_t first = rendered_;
  // Rendered even while the page may not sound yet, so that the wave goes
  // on exactly as it would have been heard.
  samples_.resize(static_cast<std::size_t>(tail_end - first));
  const std::span<std::int16_t> all(samples_);
  wave_->Render(first, all.first(static_cast<std::size_t>(final_end - first)));
  before_tail_ = wave_;
  wave_->Render(final_end, all.subspan(static_cast<std::size_t>(final_end - first)));
  rendered_ = final_end;
  tail_end_ = tail_end;
  if (AudioAllowed() == 0) return;
  played_until_ = tail_end;
  AudioPlay(samples_.data(), static_cast<int>(samples_.size()), static_cast<double>(first), rate_,
            static_cast<double>(now_ns) / kNsPerSecond);
}

}  // namespace velm
