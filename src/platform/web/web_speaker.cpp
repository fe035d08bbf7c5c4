#include "platform/web/web_speaker.h"

#include <emscripten.h>

#include <algorithm>
#include <span>

#include "console/sound/band_limited_step.h"

namespace velm {

namespace {

// The AudioContext's sample rate once the page has made one, or 0 when the
// browser has no Web Audio (said once in its console).
EM_JS(int, OpenAudio, (), {
  const v = Module.velm;
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) {
    console.log("VELM: this browser has no Web Audio; the clock is silent.");
    return 0;
  }
  try {
    v.audio = new Context({sampleRate: 48000});
  } catch (e) {
    console.log("VELM: Web Audio could not start (" + e + "); the clock is silent.");
    return 0;
  }
  v.sources = new Set();
  // The timeline's tie to the monotonic clock (context time minus clock
  // time), null when untied. It stays while the context runs, across short
  // silences too: tying it anew reads the context's clock, which moves in
  // steps of its device's buffer, so a tone that followed a gap of a few
  // milliseconds (a program late under load) would overlap the sound
  // before it or leave a gap of its own. A suspended context's time stands
  // still, so the tie ends with each suspend.
  v.audioBase = null;
  // Allowed once it has run: the browser let the page sound (at once, or
  // after a click or a key). From then on the page suspends the context as
  // soon as nothing sounds, so that its audio thread does not render
  // silence between ticks, and resumes it for the next sound: a tick keeps
  // it running for its own few milliseconds only (PlaySamples).
  v.allowed = false;
  v.suspending = false;  // the promise of a suspend asked for and not yet done
  v.resumeTimer = null;  // the resume that waits out a sound's lead
  v.audio.onstatechange = () => {
    if (!v.audio || v.audio.state !== "running") return;
    v.allowed = true;
    v.showSoundNotice();
    if (v.sources.size === 0) v.idle();
  };
  v.idle = () => {
    if (!v.audio || v.sources.size > 0 || v.audio.state !== "running" || v.suspending) return;
    const asked = v.audio.suspend();
    v.suspending = asked;
    v.audioBase = null;
    asked.then(() => {
      if (v.suspending === asked) v.suspending = false;
    }, () => {});
  };
  v.showSoundNotice();
  return v.audio.sampleRate;
});

// Whether the page has been allowed to make sound.
EM_JS(int, AudioAllowed, (), {
  const v = Module.velm;
  return v.audio && v.allowed ? 1 : 0;
});

// Plays `count` samples from `first` (of the grid's samples) at the time
// the timeline gives them. `now_s` is the monotonic clock now, to which an
// untied timeline is tied: the sound starts its lead from now.
//
// A suspended context's time stands still, so the timeline is tied to it as
// it stands and the context is resumed when the lead has passed: the lead
// still covers what joins the sound late, but the context does not render
// it as silence first (a tick's context ran about twice as long with it).
// In a hidden tab, whose timers the browser holds back, and when a suspend
// was asked for and is not yet done (the context's state changes later),
// it resumes at once and the sound starts its lead ahead on its clock.
EM_JS(void, PlaySamples, (const std::int16_t* samples, int count, double first, int rate, double now_s), {
        const v = Module.velm;
        const audio = v.audio;
        const kLeadSeconds = 0.02;
        const resume = () => {
          clearTimeout(v.resumeTimer);
          v.resumeTimer = null;
          v.suspending = false;
          audio.resume().catch(() => {});
        };
        if (v.audioBase === null) {
          if (audio.state === "suspended" && !v.suspending && !document.hidden) {
            v.audioBase = audio.currentTime - now_s;
            v.resumeTimer = setTimeout(resume, kLeadSeconds * 1000);
          } else {
            v.audioBase = audio.currentTime + kLeadSeconds - now_s;
          }
        }
        if ((audio.state === "suspended" && v.resumeTimer === null) || v.suspending) resume();
        const buffer = audio.createBuffer(1, count, rate);
        const channel = buffer.getChannelData(0);
        for (let i = 0; i < count; ++i) channel[i] = HEAP16[(samples >> 1) + i] / 32768;
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.destination);
        let when = v.audioBase + first / rate;
        if (when < audio.currentTime) {
          // Late (a busy or throttled tab, whose clock fell behind the
          // context's): the timeline is tied anew, so that the sound
          // starts whole, its lead from now (or as the context resumes),
          // and what follows it with it.
          v.audioBase += audio.currentTime + (v.resumeTimer === null ? kLeadSeconds : 0) - when;
          when = v.audioBase + first / rate;
        }
        v.sources.add(source);
        v.last = source;
        source.onended = () => {
          v.sources.delete(source);
          if (v.sources.size === 0) v.idle();
        };
        source.start(when);
      });

// Stops, at grid sample `at`, every sound scheduled past it.
EM_JS(void, StopSamplesAt, (double at, int rate), {
  const v = Module.velm;
  if (!v.audio || v.audioBase === null) return;
  const when = Math.max(v.audioBase + at / rate, v.audio.currentTime);
  for (const source of v.sources) source.stop(when);
});

// Stops, at grid sample `at`, the sound started last (the one that holds
// a tail rendered ahead).
EM_JS(void, StopLastAt, (double at, int rate), {
  const v = Module.velm;
  if (!v.audio || v.audioBase === null || !v.last || !v.sources.has(v.last)) return;
  v.last.stop(Math.max(v.audioBase + at / rate, v.audio.currentTime));
});

EM_JS(void, CloseAudio, (), {
  const v = Module.velm;
  if (!v.audio) return;
  clearTimeout(v.resumeTimer);
  for (const source of v.sources) source.stop();
  v.sources.clear();
  v.audio.close();
  v.audio = null;
});

constexpr int kHalfWidth = BandLimitedStep::kHalfWidth;

}  // namespace

WebSpeaker::WebSpeaker() : rate_(OpenAudio()) {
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
    StopSamplesAt(static_cast<double>(cut), rate_);
    return;
  }
  // The sound ends at the silence, faded as the wave fades it.
  RenderAhead(rendered_, wave_->EndSample() + kHalfWidth, now_ns);
}

void WebSpeaker::Close() {
  if (rate_ > 0) CloseAudio();
  wave_.reset();
  before_tail_.reset();
}

void WebSpeaker::SettleTail(bool keep) {
  if (tail_end_ <= rendered_) return;
  if (keep) {
    rendered_ = tail_end_;
  } else {
    if (played_until_ == tail_end_) {
      StopLastAt(static_cast<double>(rendered_), rate_);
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
  PlaySamples(samples_.data(), static_cast<int>(samples_.size()), static_cast<double>(first),
              rate_, static_cast<double>(now_ns) / 1e9);
}

}  // namespace velm
