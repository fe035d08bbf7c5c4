// The speaker on SDL audio: 48 kHz mono 16-bit, the square wave rendered in
// the device's callback on SDL's audio thread.
//
// The tone grid is mapped onto the stream by a StreamClock, so a tone is
// heard a small fixed latency after its grid time. Nothing here decides
// when tones start or how long PlayTone waits: that is the tone queue's, on
// the monotonic clock, so a missing, stalled or removed device changes only
// what is heard. When the device goes away the speaker says so in one line
// and goes on silently. Before the device is closed, what it plays is faded
// to silence, so that the end never cuts a tone off with a click; a device
// that has stalled (its sound server stopped answering) is not closed,
// since SDL would wait for it for ever, but left to the process's end.
//
// SDL audio serves the machines without a sound server that libpulse reaches
// (ALSA straight to the hardware, SDL's disk driver, whose file is a
// timeline): devices that want a steady stream, fed silence between tones.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "base/say.h"
#include "console/sound/square_wave.h"
#include "console/sound/tone_queue.h"
#include "platform/desktop/sdl/stream_clock.h"
#include "posix/posix_clock.h"

namespace velm {

class SdlSpeaker {
 public:
  // Opens the sound device, with `queued` (tones queued before) to sound.
  // Opening takes some milliseconds, so the platform does it after the
  // first frame is on the screen; the tones queued before are still heard
  // whole, since the first block is rendered from the stream's lag before
  // the opening. Throws std::runtime_error with the reason when no device
  // plays (none opens, or SDL's dummy driver was chosen). `clock` gives the
  // monotonic time that the grid counts from; it must outlive the speaker.
  // `say` takes the lines of what goes wrong later.
  SdlSpeaker(const PosixClock& clock, int volume_percent, std::span<const Tone> queued, Say say);
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);

  // An output device was removed: if it is this speaker's, closes it with
  // one line and goes on silently.
  void OnDeviceRemoved(std::uint32_t which);

  // The name of SDL's audio driver that plays.
  [[nodiscard]] std::string driver() const;

 private:
  // SDL's audio, opened; the reason when no device plays, else "".
  std::string Open();
  void Fill(std::int16_t* samples, int count);
  // Silences the sound from the point the device has reached (the stream
  // runs a lag behind the tone grid, so a silence on the grid's present
  // would still leave that much to sound) and waits until the device has
  // taken the block that fades it out.
  void FadeOut();
  void Close();

  const PosixClock& clock_;
  Say say_;
  std::mutex mutex_;  // guards wave_, stream_ and blocks_ between the program and the audio thread
  std::condition_variable block_done_;  // signalled after a block while fading_ is set
  SquareWave wave_;
  StreamClock stream_;
  std::uint64_t blocks_ = 0;  // blocks rendered
  bool fading_ = false;
  bool stalled_ = false;      // the device took no block while the end's fade waited
  std::uint32_t device_ = 0;  // SDL's SDL_AudioDeviceID; 0 when none is open
  bool subsystem_ = false;
};

}  // namespace velm
