// The speaker on SDL audio: 48 kHz mono 16-bit, the square wave rendered in
// the device's callback on SDL's audio thread.
//
// The tone grid is mapped onto the stream by a StreamClock, so a tone is
// heard a small fixed latency after its grid time. Nothing here decides
// when tones start or how long PlayTone waits: that is the tone queue's, on
// the monotonic clock, so a missing, stalled or removed device changes only
// what is heard. Without a device (none opens, or SDL's dummy driver was
// chosen) the speaker says so in one line on stderr and stays silent; so it
// does when the device goes away.
#pragma once

#include <SDL.h>

#include <mutex>

#include "console/sdl/posix_clock.h"
#include "console/sdl/stream_clock.h"
#include "console/square_wave.h"
#include "console/tone_queue.h"

namespace velm {

class SdlSpeaker {
 public:
  // `clock` gives the monotonic time that the grid counts from; it must
  // outlive the speaker.
  SdlSpeaker(const PosixClock& clock, int volume_percent);
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);

  // An SDL_AUDIODEVICEREMOVED event: if it is this speaker's device, closes
  // it with one line on stderr and goes on silently.
  void OnDeviceRemoved(const SDL_AudioDeviceEvent& event);

  [[nodiscard]] bool sounding() const { return device_ != 0; }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int length);
  void Fill(std::int16_t* samples, int count);
  void Close();

  const PosixClock& clock_;
  std::mutex mutex_;  // guards wave_ and stream_ between the program and the audio thread
  SquareWave wave_;
  StreamClock stream_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace velm
