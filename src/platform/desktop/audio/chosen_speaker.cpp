// Choosing the speaker when the sound starts.
#include "platform/desktop/audio/chosen_speaker.h"

#include <algorithm>
#include <utility>

#include "platform/desktop/audio/pulse_speaker.h"
#include "platform/desktop/audio/sdl_speaker.h"

namespace velm {

namespace {

// Whether the sound server may be asked: SDL_AUDIODRIVER is unset, empty or
// names SDL's own driver for it.
bool MayUseSoundServer(const std::string& audio_driver) {
  return audio_driver.empty() || audio_driver == "pulseaudio";
}

}  // namespace

ChosenSpeaker::ChosenSpeaker(const PosixClock& clock, int volume_percent, std::string audio_driver)
    : clock_(clock), volume_percent_(volume_percent), audio_driver_(std::move(audio_driver)) {}

void ChosenSpeaker::Start() {
  if (started_) return;
  started_ = true;
  if (MayUseSoundServer(audio_driver_)) speaker_ = PulseSpeaker::Connect(clock_, volume_percent_);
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

void ChosenSpeaker::OnDeviceRemoved(std::uint32_t which) {
  if (speaker_) speaker_->OnDeviceRemoved(which);
}

}  // namespace velm
