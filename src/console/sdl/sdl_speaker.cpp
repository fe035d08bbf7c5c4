// Opening SDL audio, the callback that renders the square wave, and the
// device going away.
#include "console/sdl/sdl_speaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "console/sdl/quiet_stderr.h"

namespace velm {

namespace {

// 10.7 ms a block at 48 kHz. Closing the device takes up to three blocks
// (the one the fade waits for, the device's wait, and SDL's two-block
// drain), which a program ended by a signal or the close button must do
// well within 100 ms.
constexpr int kBlockFrames = 512;

// How long the fade at the end waits for the device to take a block (it
// takes one every 10.7 ms). A device that takes none in that time has
// stalled (a sound server that stopped answering): SDL's close would wait
// for it for ever, so it is left to the end of the process instead.
constexpr auto kFadeWait = std::chrono::milliseconds(250);

// How far before a tone's first sample the block that starts a dry stream
// again begins: room for the callback's wake-up to come late.
constexpr std::int64_t kResumeLeadNs = 2'000'000;

void SaySilent(const std::string& reason) {
  std::fprintf(stderr, "velm: no sound device (%s); the clock runs silently\n", reason.c_str());
}

}  // namespace

SdlSpeaker::SdlSpeaker(const PosixClock& clock, int volume_percent)
    : clock_(clock),
      wave_(kSampleRate, volume_percent),
      stream_(kSampleRate, kBlockFrames, StreamClock::LagFor(kSampleRate, kBlockFrames)) {}

void SdlSpeaker::Start() {
  if (started_) return;
  started_ = true;
  std::string failure;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = SDL_GetError();
    } else {
      subsystem_ = true;
      const char* driver = SDL_GetCurrentAudioDriver();
      if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
        failure = "SDL's dummy audio driver was chosen";
      } else {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBlockFrames;
        want.callback = &SdlSpeaker::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device takes, so
        // the callback always sees 48 kHz mono S16 in blocks of kBlockFrames.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) failure = SDL_GetError();
        sleep_when_idle_ = driver != nullptr && std::strcmp(driver, "pulseaudio") == 0;
      }
    }
  }
  if (device_ == 0) {
    SaySilent(failure.empty() ? "unknown reason" : failure);
    Close();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
  FadeOut();
  Close();
}

void SdlSpeaker::FadeOut() {
  if (device_ == 0) return;
  std::unique_lock lock(mutex_);
  wave_.SilenceFrom(0);  // a boundary long past: the sound stops where the rendering is, faded
  // A sleeping callback has nothing to fade, but its first block after the
  // wake only proves that it woke: the block after it shows that the device
  // took that one, so that closing will not wait on a server that stopped
  // answering while the stream was dry.
  const std::uint64_t after = blocks_ + (asleep_ ? 2 : 1);
  ending_ = true;
  tone_queued_.notify_all();
  fading_ = true;
  stalled_ = !block_done_.wait_for(lock, kFadeWait, [&] { return blocks_ >= after; });
  fading_ = false;
}

void SdlSpeaker::Close() {
  if (stalled_) {
    std::fprintf(stderr, "velm: the sound device stopped responding; it is left open\n");
    device_ = 0;
    subsystem_ = false;
    return;
  }
  if (device_ != 0) {
    {
      // SDL's close takes the device's lock, which a sleeping callback holds.
      const std::lock_guard lock(mutex_);
      ending_ = true;
      tone_queued_.notify_all();
    }
    SDL_CloseAudioDevice(device_);  // waits for the audio thread to end
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void SdlSpeaker::Queue(const Tone& tone) {
  const std::lock_guard lock(mutex_);
  if (stream_.next() >= wave_.EndSample()) {
    // The first tone after the stream has run dry: the stream starts again
    // when its first block can begin just before the tone's first sample
    // and still lie the stream's lag behind the present.
    resume_sample_ =
        SampleOfGrid(tone.start, kSampleRate) - kResumeLeadNs * kSampleRate / kNsPerSecond;
  }
  wave_.Queue(tone);
  if (asleep_) tone_queued_.notify_all();
}

void SdlSpeaker::SilenceFrom(std::int64_t at) {
  const std::lock_guard lock(mutex_);
  wave_.SilenceFrom(at);
}

void SdlSpeaker::OnDeviceRemoved(const SDL_AudioDeviceEvent& event) {
  if (event.iscapture != 0 || device_ == 0 || event.which != device_) return;
  std::fprintf(stderr, "velm: the sound device was removed; the clock runs silently\n");
  Close();
}

void SDLCALL SdlSpeaker::Callback(void* self, Uint8* stream, int length) {
  static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                       length / static_cast<int>(sizeof(std::int16_t)));
}

bool SdlSpeaker::MaySleep() const {
  // Once the stream has passed the end of what is queued, every sample to
  // come is exact zero until another tone arrives; a tone queued later
  // starts after the present, which the stream is a lag behind.
  return sleep_when_idle_ && !ending_ && stream_.anchor_count() > 0 &&
         stream_.next() >= wave_.EndSample();
}

void SdlSpeaker::SleepUntilSound(std::unique_lock<std::mutex>& lock) {
  asleep_ = true;
  for (;;) {
    if (MaySleep()) {
      tone_queued_.wait(lock);
      continue;
    }
    if (ending_) break;
    // The silent blocks before the tone are not rendered: the server plays
    // silence while the stream is dry, and the block that starts it again
    // lies where the stream clock would have put it, so the tone is heard
    // as late after its grid time as ever.
    const std::int64_t left = stream_.DueAt(*resume_sample_) - clock_.MonotonicNs();
    if (left <= 0) break;
    tone_queued_.wait_for(lock, std::chrono::nanoseconds(left));
  }
  asleep_ = false;
  // A wake-up that comes late (a busy machine) must not cut the tone's start.
  if (resume_sample_ && !ending_) stream_.ResumeAt(*resume_sample_);
  resume_sample_.reset();
}

void SdlSpeaker::Fill(std::int16_t* samples, int count) {
  std::span<std::int16_t> out(samples, static_cast<std::size_t>(std::max(count, 0)));
  std::unique_lock lock(mutex_);
  if (MaySleep()) {
    SleepUntilSound(lock);
  } else {
    resume_sample_.reset();  // the stream had not run dry yet: it just goes on
  }
  const std::int64_t now = clock_.MonotonicNs();
  std::int64_t first = stream_.Place(now, count);
  if (first < 0) {
    // The stream reaches back before the grid's zero: silence there.
    const std::size_t before = static_cast<std::size_t>(std::min<std::int64_t>(-first, count));
    std::fill_n(out.begin(), before, std::int16_t{0});
    out = out.subspan(before);
    first = 0;
  }
  if (!out.empty()) wave_.Render(first, out);
  ++blocks_;
  if (fading_) block_done_.notify_all();
}

}  // namespace velm
