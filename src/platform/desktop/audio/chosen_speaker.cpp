// Choosing the speaker when the sound starts.
#include "platform/desktop/audio/chosen_speaker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/audio/pulse_speaker.h"
#include "platform/desktop/audio/sdl_speaker.h"

namespace velm {

namespace {

// Whether the sound server may be asked: SDL_AUDIODRIVER is unset, empty or
// names SDL's own driver for it.
bool MayUseSoundServer() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == '\0' || std::strcmp(driver, "pulseaudio") == 0;
}

}  // namespace

ChosenSpeaker::ChosenSpeaker(const PosixClock& clock, int volume_percent)
    : clock_(clock), volume_percent_(volume_percent) {}

void ChosenSpeaker::Start() {
  if (started_) return;
  started_ = true;
  if (MayUseSoundServer()) speaker_ = PulseSpeaker::Connect(clock_, volume_percent_);
  if (!speaker_) {
    auto sdl = std::make_unique<SdlSpeaker>(clock_, volume_percent_);
    for (const Tone& tone : early_) sdl->Queue(tone);
    sdl->Start();
    speaker_ = std::move(sdl);
  } else {
    for (const Tone& tone : early_) speaker_->Queue(tone);
  }
  early_.clear();
  early_.shrink_to_fit();
}

void ChosenSpeaker::Queue(const Tone& tone) {
  if (speaker_) {
    speaker_->Queue(tone);
  } else if (!started_) {
    early_.push_back(tone);
  }
}

void ChosenSpeaker::SilenceFrom(std::int64_t at) {
  if (speaker_) {
    speaker_->SilenceFrom(at);
    return;
  }
  // Before the start: the tone sounding at `at` stops there, later ones go.
  std::erase_if(early_, [at](const Tone& tone) { return tone.start >= at; });
  if (!early_.empty() && early_.back().end() > at) early_.back().length = at - early_.back().start;
}

bool ChosenSpeaker::Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) {
  return speaker_ ? speaker_->Sleep(fds, timeout_ns) : PollFor(fds, timeout_ns);
}

void ChosenSpeaker::OnDeviceRemoved(std::uint32_t which) {
  if (speaker_) speaker_->OnDeviceRemoved(which);
}

}  // namespace velm
