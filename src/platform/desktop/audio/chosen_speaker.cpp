// Choosing the speaker when the sound starts.
#include "platform/desktop/audio/chosen_speaker.h"

#include <algorithm>
#include <cstdio>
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

std::string SoundServerFailure(const std::string& pulse_server, const std::string& reason) {
  if (pulse_server.empty()) return "no sound server answered (" + reason + ")";
  return "the sound server at " + pulse_server + " (PULSE_SERVER) did not answer (" + reason + ")";
}

std::string NoSoundLine(const std::string& server_failure, const std::string& sdl_reason) {
  if (server_failure.empty()) return "velm: no sound device (" + sdl_reason + "); the clock runs silently";
  return "velm: no sound device: " + server_failure + ", and SDL's audio then found none (" + sdl_reason +
         "); the clock runs silently";
}

ChosenSpeaker::ChosenSpeaker(const PosixClock& clock, int volume_percent, std::string audio_driver,
                             std::string pulse_server)
    : clock_(clock),
      volume_percent_(volume_percent),
      audio_driver_(std::move(audio_driver)),
      pulse_server_(std::move(pulse_server)) {}

void ChosenSpeaker::Start() {
  if (started_) return;
  started_ = true;
  std::string server_failure;
  if (MayUseSoundServer(audio_driver_)) {
    std::string why_not;
    speaker_ = PulseSpeaker::Connect(clock_, volume_percent_, why_not);
    if (!speaker_) server_failure = SoundServerFailure(pulse_server_, why_not);
  }
  if (!speaker_) {
    auto sdl = std::make_unique<SdlSpeaker>(clock_, volume_percent_, server_failure);
    for (const Tone& tone : early_) sdl->Queue(tone);
    sdl->Start();
    // A server the user named is reported even when SDL's audio plays.
    if (sdl->sounding() && !server_failure.empty() && !pulse_server_.empty()) {
      const char* driver = SDL_GetCurrentAudioDriver();
      std::fprintf(stderr, "velm: %s; the sound goes through SDL's audio (%s)\n", server_failure.c_str(),
                   driver != nullptr ? driver : "unknown driver");
    }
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
