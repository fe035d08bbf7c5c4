// The speaker as the SDL platform sees it, and the choice of the one that
// serves this machine.
//
// On a sound server that libpulse reaches (PulseAudio, or PipeWire's pulse
// server) the speaker talks to it directly and holds a stream only while
// something sounds (pulse_speaker.h); elsewhere, or when SDL_AUDIODRIVER
// names a driver other than SDL's pulseaudio, it plays through SDL audio
// (sdl_speaker.h). The choice is made when the sound starts, after the first
// frame is shown; tones queued before are kept until then.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "posix/poll_wait.h"
#include "posix/posix_clock.h"
#include "console/sound/tone_queue.h"

namespace velm {

class Speaker : public PollSleeper {
 public:
  virtual ~Speaker() = default;
  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  virtual void Queue(const Tone& tone) = 0;
  virtual void SilenceFrom(std::int64_t at) = 0;
  // SDL reports that the output device `which` was removed.
  virtual void OnDeviceRemoved(std::uint32_t which) { (void)which; }
  // True when the speaker is served by the platform's sleeps (Sleep), which
  // must then go through it, and come often enough for its timers: it has
  // no thread of its own.
  [[nodiscard]] virtual bool ServedInSleeps() const { return false; }
};

class ChosenSpeaker : public PollSleeper {
 public:
  // `clock` must outlive the speaker.
  ChosenSpeaker(const PosixClock& clock, int volume_percent);

  // Chooses and opens the speaker (once; later calls do nothing) and hands
  // it the tones queued so far.
  void Start();

  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);
  void OnDeviceRemoved(std::uint32_t which);
  // The chosen speaker's sleep (Speaker::Sleep), PollFor's before the
  // choice.
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override;
  [[nodiscard]] bool ServedInSleeps() const { return speaker_ && speaker_->ServedInSleeps(); }

 private:
  const PosixClock& clock_;
  int volume_percent_;
  bool started_ = false;
  std::vector<Tone> early_;  // queued before Start
  std::unique_ptr<Speaker> speaker_;
};

}  // namespace velm
