// Opening SDL audio, the callback that renders the square wave, and the
// device going away.
#include "platform/desktop/sdl/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "posix/quiet_stderr.h"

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

}  // namespace

SdlSpeaker::SdlSpeaker(const PosixClock& clock, int volume_percent, std::span<const Tone> queued,
                       Say say)
    : clock_(clock),
      say_(std::move(say)),
      wave_(kSampleRate, volume_percent),
      stream_(kSampleRate, kBlockFrames, StreamClock::LagFor(kSampleRate, kBlockFrames)) {
  for (const Tone& tone : queued) wave_.Queue(tone);
  if (const std::string failure = Open(); !failure.empty()) {
    Close();
    throw std::runtime_error(failure);
  }
  SDL_PauseAudioDevice(device_, 0);
}

std::string SdlSpeaker::Open() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  subsystem_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver != nullptr && std::strcmp(driver, "dummy") == 0) {
    return "SDL's dummy audio driver was chosen";
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBlockFrames;
  want.callback = [](void* self, Uint8* stream, int length) {
    static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                         length / static_cast<int>(sizeof(std::int16_t)));
  };
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes, so the
  // callback always sees 48 kHz mono S16 in blocks of kBlockFrames.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ != 0) return "";
  const std::string failure = SDL_GetError();
  return failure.empty() ? "unknown reason" : failure;
}

std::string SdlSpeaker::driver() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver != nullptr ? driver : "unknown driver";
}

SdlSpeaker::~SdlSpeaker() {
  FadeOut();
  Close();
}

void SdlSpeaker::FadeOut() {
  if (device_ == 0) return;
  std::unique_lock lock(mutex_);
  wave_.SilenceFrom(0);  // a boundary long past: the sound stops where the rendering is, faded
  const std::uint64_t after = blocks_ + 1;
  fading_ = true;
  stalled_ = !block_done_.wait_for(lock, kFadeWait, [&] { return blocks_ >= after; });
  fading_ = false;
}

void SdlSpeaker::Close() {
  if (stalled_) {
    if (say_) say_("the sound device stopped responding; it is left open");
    device_ = 0;
    subsystem_ = false;
    return;
  }
  if (device_ != 0) {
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
  wave_.Queue(tone);
}

void SdlSpeaker::SilenceFrom(std::int64_t at) {
  const std::lock_guard lock(mutex_);
  wave_.SilenceFrom(at);
}

void SdlSpeaker::OnDeviceRemoved(std::uint32_t which) {
  if (device_ == 0 || which != device_) return;
  if (say_) say_("the sound device was removed; the clock runs silently");
  Close();
}

void SdlSpeaker::Fill(std::int16_t* samples, int count) {
  std::span<std::int16_t> out(samples, static_cast<std::size_t>(std::max(count, 0)));
  const std::lock_guard lock(mutex_);
  const std::int64_t now = clock_.MonotonicNs();
  const std::int64_t first = stream_.Place(now, count);
  if (!out.empty()) wave_.Render(first, out);
  ++blocks_;
  if (fading_) block_done_.notify_all();
}

}  // namespace velm
