// Choosing the speaker when the sound starts.
#include "platform/desktop/chosen_speaker.h"

#include <algorithm>
#include <cstdio>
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

}  // namespace

// What the platform asks of either speaker.
class ChosenSpeaker::Output : public PollSleeper {
 public:
  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  virtual void Queue(const Tone& tone) = 0;
  virtual void SilenceFrom(std::int64_t at) = 0;
  // SDL reports that the output device `which` was removed.
  virtual void OnDeviceRemoved(std::uint32_t which) { (void)which; }
  [[nodiscard]] virtual bool ServedInSleeps() const { return false; }
};

namespace {

// The speaker on the sound server, served in the platform's sleeps.
class PulseOutput final : public ChosenSpeaker::Output {
 public:
  explicit PulseOutput(std::unique_ptr<PulseSpeaker> speaker) : speaker_(std::move(speaker)) {}
  void Queue(const Tone& tone) override { speaker_->Queue(tone); }
  void SilenceFrom(std::int64_t at) override { speaker_->SilenceFrom(at); }
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override { return speaker_->Sleep(fds, timeout_ns); }
  [[nodiscard]] bool ServedInSleeps() const override { return true; }

 private:
  std::unique_ptr<PulseSpeaker> speaker_;
};

// The speaker on SDL's audio, which renders on a thread of its own.
class SdlOutput final : public ChosenSpeaker::Output {
 public:
  explicit SdlOutput(std::unique_ptr<SdlSpeaker> speaker) : speaker_(std::move(speaker)) {}
  void Queue(const Tone& tone) override { speaker_->Queue(tone); }
  void SilenceFrom(std::int64_t at) override { speaker_->SilenceFrom(at); }
  void OnDeviceRemoved(std::uint32_t which) override { speaker_->OnDeviceRemoved(which); }

 private:
  std::unique_ptr<SdlSpeaker> speaker_;
};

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

ChosenSpeaker::~ChosenSpeaker() = default;

void ChosenSpeaker::Start() {
  if (started_) return;
  started_ = true;
  std::string server_failure;
  if (MayUseSoundServer(audio_driver_)) {
    std::string why_not;
    if (std::unique_ptr<PulseSpeaker> pulse = PulseSpeaker::Connect(clock_, volume_percent_, why_not)) {
      speaker_ = std::make_unique<PulseOutput>(std::move(pulse));
    } else {
      server_failure = SoundServerFailure(pulse_server_, why_not);
    }
  }
  if (!speaker_) {
    auto sdl = std::make_unique<SdlSpeaker>(clock_, volume_percent_);
    for (const Tone& tone : early_) sdl->Queue(tone);
    if (const std::string failure = sdl->Start(); !failure.empty()) {
      std::fprintf(stderr, "%s\n", NoSoundLine(server_failure, failure).c_str());
    } else if (!server_failure.empty() && !pulse_server_.empty()) {
      // A server the user named is reported even when SDL's audio plays.
      std::fprintf(stderr, "velm: %s; the sound goes through SDL's audio (%s)\n", server_failure.c_str(),
                   sdl->driver().c_str());
    }
    speaker_ = std::make_unique<SdlOutput>(std::move(sdl));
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

bool ChosenSpeaker::ServedInSleeps() const { return speaker_ && speaker_->ServedInSleeps(); }

}  // namespace velm
