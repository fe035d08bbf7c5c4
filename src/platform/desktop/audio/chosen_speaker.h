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
#include <string>
#include <vector>

#include "console/sound/tone_queue.h"
#include "posix/posix_clock.h"

namespace velm {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  virtual void Queue(const Tone& tone) = 0;
  virtual void SilenceFrom(std::int64_t at) = 0;
  // SDL reports that the output device `which` was removed.
  virtual void OnDeviceRemoved(std::uint32_t which) { (void)which; }
};

class ChosenSpeaker {
 public:
  // `clock` must outlive the speaker; `audio_driver` is SDL_AUDIODRIVER's
  // value ("" when unset).
  ChosenSpeaker(const PosixClock& clock, int volume_percent, std::string audio_driver);

  // Chooses and opens the speaker (once; later calls do nothing) and hands
  // it the tones queued so far.
  void Start();

  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);
  void OnDeviceRemoved(std::uint32_t which);

 private:
  const PosixClock& clock_;
  int volume_percent_;
  std::string audio_driver_;
  bool started_ = false;
  std::vector<Tone> early_;  // queued before Start
  std::unique_ptr<Speaker> speaker_;
};

}  // namespace velm
