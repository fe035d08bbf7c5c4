// The speaker as the desktop platform sees it, and the choice of the one
// that serves this machine.
//
// On a sound server that libpulse reaches (PulseAudio, or PipeWire's pulse
// server) the speaker talks to it directly and holds a stream only while
// something sounds (pulse/pulse_speaker.h); elsewhere, or when
// SDL_AUDIODRIVER names a driver other than SDL's pulseaudio, it plays
// through SDL audio (sdl/sdl_speaker.h). The choice is made when the sound
// starts, after the first frame is shown; tones queued before are kept
// until then.
//
// Nothing here throws: a speaker that cannot open says why (each backend
// throws std::runtime_error with its reason), and the choice turns that
// into one line for the message sink. When no sound can be had, the line
// says what was asked and why each failed: the sound server first, then
// SDL's audio, and the clock runs silently. A server named in PULSE_SERVER
// that does not answer is said even when SDL's audio then plays, since it
// was asked for. What goes wrong later (the server or the device going
// away) each speaker says through the same sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/say.h"
#include "console/sound/tone_queue.h"
#include "posix/poll_wait.h"
#include "posix/posix_clock.h"

namespace velm {

class ChosenSpeaker : public PollSleeper {
 public:
  // `clock` must outlive the speaker; `audio_driver` is SDL_AUDIODRIVER's
  // value and `pulse_server` PULSE_SERVER's ("" when unset); `say` takes
  // the speaker's lines.
  ChosenSpeaker(const PosixClock& clock, int volume_percent, std::string audio_driver,
                std::string pulse_server, Say say);
  ~ChosenSpeaker() override;
  ChosenSpeaker(const ChosenSpeaker&) = delete;
  ChosenSpeaker& operator=(const ChosenSpeaker&) = delete;

  // Chooses and opens the speaker (once; later calls do nothing) and hands
  // it the tones queued so far.
  void Start();

  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);
  // SDL reports that the output device `which` was removed.
  void OnDeviceRemoved(std::uint32_t which);
  // The chosen speaker's sleep, PollFor's before the choice and without a
  // speaker that needs one.
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override;
  // True when the speaker is served by the platform's sleeps (Sleep), which
  // must then go through it, and come often enough for its timers: it has
  // no thread of its own.
  [[nodiscard]] bool ServedInSleeps() const;

  // Either speaker behind the one interface the platform uses (defined
  // with the choice).
  class Output;

 private:
  const PosixClock& clock_;
  int volume_percent_;
  std::string audio_driver_;
  std::string pulse_server_;
  Say say_;
  bool started_ = false;
  std::vector<Tone> early_;  // queued before Start
  std::unique_ptr<Output> speaker_;
};

}  // namespace velm
