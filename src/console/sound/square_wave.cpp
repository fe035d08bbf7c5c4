// Renders queued tones as a band-limited square wave. A generator turns the
// tones into a time-ordered stream of events (the square's edges, and the
// starts and stops of sounding runs) a few samples ahead of the renderer,
// which follows the square's level and adds each nearby edge's band-limited
// step in place of the sampled jump.
#include "console/sound/square_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/rounding.h"

namespace velm {

namespace {

constexpr double kFadeSeconds = 0.000125;  // 6 samples at 48 kHz
constexpr float kFullScale = 32767.0f;
constexpr std::int64_t kNever = INT64_MAX;

std::int16_t ToSample(float value) {
  const float clipped = std::clamp(value, -kFullScale, kFullScale);
  return static_cast<std::int16_t>(RoundHalfEven(clipped));
}

}  // namespace

SquareWave::SquareWave(int sample_rate, int volume_percent)
    : rate_(sample_rate),
      amplitude_(kFullLevel * static_cast<float>(std::clamp(volume_percent, 0, 100)) / 100.0f),
      fade_(static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(sample_rate * kFadeSeconds), 1,
                                                      BandLimitedStep::kHalfWidth))) {
  // A raised cosine that never quite reaches 0 or 1: the first and last
  // samples of a run are already heard.
  for (int k = 0; k < fade_; ++k) {
    ramp_[k] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * (k + 1) / (fade_ + 1)));
  }
}

bool SquareWave::Audible(const Span& span) const {
  // A square above the Nyquist frequency has no harmonic left to sound.
  return span.frequency > 0 && 2LL * span.frequency < rate_;
}

void SquareWave::Queue(const Tone& tone) {
  Span span{tone.frequency, SampleOfGrid(tone.start, rate_), SampleOfGrid(tone.end(), rate_)};
  if (!tones_.empty()) span.first = std::max(span.first, tones_.back().end);
  if (span.end <= span.first) return;
  // The tones the generator has left behind are done with.
  for (; gen_index_ > 0; --gen_index_) tones_.pop_front();
  tones_.push_back(span);
  end_sample_ = std::max(end_sample_, span.end);
}

void SquareWave::SilenceFrom(std::int64_t at) {
  // What has been rendered cannot be taken back; a sounding run gets its fade.
  std::int64_t cut = std::max(SampleOfGrid(at, rate_), rendered_until_);
  if (open_) cut = std::max(cut, rendered_until_ + fade_);
  while (!tones_.empty() && tones_.back().first >= cut) tones_.pop_back();
  if (!tones_.empty() && tones_.back().end > cut) tones_.back().end = cut;
  end_sample_ = std::min(end_sample_, cut);
  if (gen_time_ <= cut) {
    gen_index_ = std::min(gen_index_, tones_.size());
    return;
  }
  // The generator has run past the cut: take back what it made from there.
  while (count_ > applied_ && At(count_ - 1).sample >= cut) --count_;
  bool open = open_;
  for (std::size_t i = applied_; i < count_; ++i) {
    if (At(i).kind == Event::Kind::kOnset) open = true;
    if (At(i).kind == Event::Kind::kStop) open = false;
  }
  if (open) PushEvent({cut, 0.0f, 0.0f, Event::Kind::kStop});
  if (in_tone_) {
    const double phase = phase0_ + static_cast<double>(cut - origin_) * increment_;
    phase_ = phase - std::floor(phase);
  }
  in_tone_ = false;
  gen_index_ = tones_.size();
  gen_time_ = cut;
}

void SquareWave::PushEvent(const Event& event) {
  // The generator never runs more than a block and twice the look-ahead in
  // front of the oldest event, and no audible square has more than one edge
  // per sample, so the ring does not fill.
  if (count_ == kEventCapacity) return;
  At(count_) = event;
  ++count_;
}

void SquareWave::PopFront() {
  head_ = (head_ + 1) & (kEventCapacity - 1);
  --count_;
  --applied_;
}

void SquareWave::StartRun(std::int64_t sample, double phase, int frequency) {
  const double half_periods = std::floor(2.0 * phase);
  const bool high = static_cast<std::int64_t>(half_periods) % 2 == 0;
  PushEvent({sample, 0.0f, high ? 1.0f : -1.0f, Event::Kind::kOnset});
  in_tone_ = true;
  origin_ = sample;
  phase0_ = phase;
  increment_ = static_cast<double>(frequency) / rate_;
  next_edge_ = static_cast<std::int64_t>(half_periods) + 1;
}

void SquareWave::Generate(std::int64_t horizon) {
  while (gen_time_ < horizon) {
    if (!in_tone_) {
      while (gen_index_ < tones_.size() &&
             (tones_[gen_index_].end <= gen_time_ || !Audible(tones_[gen_index_]))) {
        ++gen_index_;
      }
      if (gen_index_ == tones_.size()) {
        gen_time_ = horizon;
        return;
      }
      const Span& tone = tones_[gen_index_];
      const std::int64_t start = std::max(tone.first, gen_time_);
      if (start >= horizon) {
        gen_time_ = horizon;
        return;
      }
      // After a silence the wave starts at the top of its period.
      StartRun(start, 0.0, tone.frequency);
      gen_time_ = start;
      continue;
    }

    const Span& tone = tones_[gen_index_];
    const auto span_end = static_cast<double>(tone.end - origin_);
    const auto span_horizon = static_cast<double>(horizon - origin_);
    for (;;) {
      // The edge at phase next_edge_ / 2 comes `after` samples after origin_.
      const double after = (0.5 * static_cast<double>(next_edge_) - phase0_) / increment_;
      if (after > span_end) break;
      if (after >= span_horizon) {
        gen_time_ = horizon;
        return;
      }
      const double whole = std::ceil(after);
      const bool falling = next_edge_ % 2 != 0;
      PushEvent({origin_ + static_cast<std::int64_t>(whole), static_cast<float>(whole - after),
                 falling ? -2.0f : 2.0f, Event::Kind::kEdge});
      ++next_edge_;
    }
    if (tone.end >= horizon) {
      gen_time_ = horizon;
      return;
    }

    // The tone ends before the horizon: the run goes on into the next tone
    // when that one follows without a gap, else it stops.
    const std::int64_t end = tone.end;
    const double phase_at_end = phase0_ + static_cast<double>(end - origin_) * increment_;
    const double turns = std::floor(phase_at_end);
    ++gen_index_;
    gen_time_ = end;
    if (gen_index_ < tones_.size() && tones_[gen_index_].first == end &&
        Audible(tones_[gen_index_])) {
      origin_ = end;
      phase0_ = phase_at_end - turns;
      next_edge_ -= 2 * static_cast<std::int64_t>(turns);
      increment_ = static_cast<double>(tones_[gen_index_].frequency) / rate_;
      continue;
    }
    // An edge falling after the last sample belongs to a wave no longer heard.
    while (count_ > applied_ && At(count_ - 1).kind == Event::Kind::kEdge &&
           At(count_ - 1).sample >= end) {
      --count_;
    }
    PushEvent({end, 0.0f, 0.0f, Event::Kind::kStop});
    in_tone_ = false;
    phase_ = phase_at_end - turns;
  }
}

void SquareWave::Resync(std::int64_t sample) {
  double phase = phase_;
  if (in_tone_) {
    const double p = phase0_ + static_cast<double>(gen_time_ - origin_) * increment_;
    phase = p - std::floor(p);
  }
  phase_ = phase;
  head_ = count_ = applied_ = 0;
  level_ = 0;
  open_ = false;
  in_tone_ = false;
  gen_time_ = sample;
  rendered_until_ = sample;
  while (gen_index_ < tones_.size() &&
         (tones_[gen_index_].end <= sample || !Audible(tones_[gen_index_]))) {
    ++gen_index_;
  }
  // A tone already under way sounds on from here, faded in.
  if (gen_index_ < tones_.size() && tones_[gen_index_].first < sample) {
    StartRun(sample, phase, tones_[gen_index_].frequency);
  }
}

void SquareWave::Render(std::int64_t first_sample, std::span<std::int16_t> out) {
  if (first_sample < 0) {
    // Before sample 0, the grid's zero, there is only silence.
    const auto before = static_cast<std::size_t>(
        std::min<std::int64_t>(-first_sample, static_cast<std::int64_t>(out.size())));
    std::fill_n(out.begin(), before, std::int16_t{0});
    out = out.subspan(before);
    first_sample = 0;
    if (out.empty()) return;
  }
  if (first_sample != rendered_until_) Resync(first_sample);
  std::int64_t n = first_sample;
  std::size_t done = 0;
  while (done < out.size()) {
    if (!open_ && applied_ == count_ && !in_tone_) {
      // Silent with nothing under way: zeros up to the next tone's start.
      std::int64_t next = kNever;
      for (std::size_t i = gen_index_; i < tones_.size(); ++i) {
        if (Audible(tones_[i]) && tones_[i].end > gen_time_) {
          next = std::max(tones_[i].first, gen_time_);
          break;
        }
      }
      const auto left = static_cast<std::int64_t>(out.size() - done);
      const std::int64_t quiet = std::min(next - n, left);
      if (quiet > 0) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), quiet, std::int16_t{0});
        done += static_cast<std::size_t>(quiet);
        n += quiet;
        head_ = count_ = applied_ = 0;
        continue;
      }
    }
    const std::size_t length = std::min<std::size_t>(kBlock, out.size() - done);
    Generate(n + static_cast<std::int64_t>(length) + kLookaheadSamples);
    RenderBlock(n, out.subspan(done, length));
    done += length;
    n += static_cast<std::int64_t>(length);
  }
  rendered_until_ = n;
}

void SquareWave::RenderBlock(std::int64_t first, std::span<std::int16_t> out) {
  constexpr int kReach = BandLimitedStep::kHalfWidth;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::int64_t n = first + static_cast<std::int64_t>(k);
    while (applied_ < count_ && At(applied_).sample <= n) {
      const Event& e = At(applied_++);
      switch (e.kind) {
        case Event::Kind::kEdge:
          level_ += e.delta;
          break;
        case Event::Kind::kOnset:
          level_ = e.delta;
          open_ = true;
          onset_ = e.sample;
          break;
        case Event::Kind::kStop:
          level_ = 0;
          open_ = false;
          break;
      }
    }
    while (applied_ > 0 && At(0).sample + kReach <= n) PopFront();
    if (!open_) {
      out[k] = 0;
      continue;
    }

    float gain = n - onset_ < fade_ ? ramp_[n - onset_] : 1.0f;
    float ringing = 0;  // the band-limited steps less the sampled jumps
    for (std::size_t i = 0; i < count_; ++i) {
      const Event& e = At(i);
      const float x = static_cast<float>(n - e.sample) + e.lead;  // samples since the change
      if (x <= -kReach) break;
      if (e.kind == Event::Kind::kEdge) {
        if (x < kReach) ringing += e.delta * (step_(x) - (n >= e.sample ? 1.0f : 0.0f));
      } else if (e.sample > n) {
        // The end of this run (or the start of a later one) is near.
        if (e.kind == Event::Kind::kStop && e.sample - n <= fade_) {
          gain = std::min(gain, ramp_[e.sample - 1 - n]);
        }
        break;
      } else if (e.kind == Event::Kind::kOnset) {
        ringing = 0;  // edges before it belong to an earlier run
      }
    }
    out[k] = ToSample(amplitude_ * gain * (level_ + ringing));
  }
}

}  // namespace velm
