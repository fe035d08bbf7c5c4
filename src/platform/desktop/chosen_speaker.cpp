// Choosing the speaker when the sound starts.
#include "platform/desktop/chosen_speaker.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/desktop/pulse/pulse_speaker.h"
#include "platform/desktop/sdl/sdl_speaker.h"

namespace velm {

namespace {

// Whether the sound server may be asked: SDL_AUDIODRIVER is unset, empty or
// names SDL's own driver for it.
bool MayUseSoundServer(const std::string& audio_driver) {
  return audio_driver.empty() || audio_driver == "pulseaudio";
}

// "the sound server at unix:/run/x (PULSE_SERVER) did not answer (Connection
// refused)", or without `pulse_server` (empty) "no sound server answered
// (...)".
std::string SoundServerFailure(const std::string& pulse_server, const std::string& reason) {
  if (pulse_server.empty()) return "no sound server answered (" + reason + ")";
  return "the sound server at " + pulse_server + " (PULSE_SERVER) did not answer (" + reason + ")";
}

// The line for a clock without sound: `server_failure` (what
// SoundServerFailure said, or empty when no server was asked), then SDL's
// reason.
std::string NoSoundLine(const std::string& server_failure, const std::string& sdl_reason) {
  if (server_failure.empty()) {
    return "no sound device (" + sdl_reason + "); the clock runs silently";
  }
  return "no sound device: " + server_failure + ", and SDL's audio then found none (" + sdl_reason +
         "); the clock runs silently";
}

}  // namespace

// What the platform asks of either speaker.
class ChosenSpeaker::Output : public PollSleeper {
 public:
  virtual void Queue(const Tone& tone) = 0;
  virtual void SilenceFrom(std::int64_t at) = 0;
  virtual void OnDeviceRemoved(std::uint32_t which) { (void)which; }
  [[nodiscard]] virtual bool ServedInSleeps() const { return false; }
};

namespace {

// The speaker on the sound server, served in the platform's sleeps.
class PulseOutput final : public ChosenSpeaker::Output {
 public:
  PulseOutput(const PosixClock& clock, int volume_percent, Say say)
      : speaker_(clock, volume_percent, std::move(say)) {}
  void Queue(const Tone& tone) override { speaker_.Queue(tone); }
  void SilenceFrom(std::int64_t at) override { speaker_.SilenceFrom(at); }
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override {
    return speaker_.Sleep(fds, timeout_ns);
  }
  [[nodiscard]] bool ServedInSleeps() const override { return true; }

 private:
  PulseSpeaker speaker_;
};

// The speaker on SDL's audio, which renders on a thread of its own.
class SdlOutput final : public ChosenSpeaker::Output {
 public:
  SdlOutput(const PosixClock& clock, int volume_percent, std::span<const Tone> queued, Say say)
      : speaker_(clock, volume_percent, queued, std::move(say)) {}
  void Queue(const Tone& tone) override { speaker_.Queue(tone); }
  void SilenceFrom(std::int64_t at) override { speaker_.SilenceFrom(at); }
  void OnDeviceRemoved(std::uint32_t which) override { speaker_.OnDeviceRemoved(which); }
  [[nodiscard]] std::string driver() const { return speaker_.driver(); }

 private:
  SdlSpeaker speaker_;
};

}  // namespace

ChosenSpeaker::ChosenSpeaker(const PosixClock& clock, int volume_percent, std::string audio_driver,
                             std::string pulse_server, Say say)
    : clock_(clock),
      volume_percent_(volume_percent),
      audio_driver_(std::move(audio_driver)),
      pulse_server_(std::move(pulse_server)),
      say_(std::move(say)) {}

ChosenSpeaker::~ChosenSpeaker() = default;

void ChosenSpeaker::Start() {
  if (started_) return;
  started_ = true;
  std::string server_failure;
  if (MayUseSoundServer(audio_driver_)) {
    try {
      speaker_ = std::make_unique<PulseOutput>(clock_, volume_percent_, say_);
    } catch (const std::runtime_error& e) {
      server_failure = SoundServerFailure(pulse_server_, e.what());
    }
    if (speaker_) {
      for (const Tone& tone : early_) speaker_->Queue(tone);
    }
  }
  if (!speaker_) {
    std::unique_ptr<SdlOutput> sdl;
    try {
      sdl = std::make_unique<SdlOutput>(clock_, volume_percent_, early_, say_);
    } catch (const std::runtime_error& e) {
      if (say_) say_(NoSoundLine(server_failure, e.what()));
    }
    // A server the user named is reported even when SDL's audio plays.
    if (sdl && !server_failure.empty() && !pulse_server_.empty() && say_) {
      say_(server_failure + "; the sound goes through SDL's audio (" + sdl->driver() + ")");
    }
    speaker_ = std::move(sdl);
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

bool ChosenSpeaker::ServedInSleeps() const { return speaker_ && speaker_->ServedInSleeps(); }

}  // namespace velm
