// The speaker on SDL audio: 48 kHz mono 16-bit, the square wave rendered in
// the device's callback on SDL's audio thread.
//
// The tone grid is mapped onto the stream by a StreamClock, so a tone is
// heard a small fixed latency after its grid time. Nothing here decides
// when tones start or how long PlayTone waits: that is the tone queue's, on
// the monotonic clock, so a missing, stalled or removed device changes only
// what is heard. Without a device (none opens, or SDL's dummy driver was
// chosen) the speaker says so in one line on stderr and stays silent; so it
// does when the device goes away. Before the device is closed, what it plays
// is faded to silence, so that the end never cuts a tone off with a click; a
// device that has stalled (its sound server stopped answering) is not
// closed, since SDL would wait for it for ever, but left to the process's end.
//
// A sound server's stream keeps asking for a block every 10.7 ms whether
// anything sounds or not, which would make the audio thread by far the
// busiest part of a clock that ticks once a second. So on a sound server
// (SDL's pulseaudio driver, which PipeWire serves too) the callback, once
// everything queued has been rendered, sleeps until a tone is queued: the
// stream runs dry and the server plays silence. The first block after that
// is rendered when it can begin just before the tone and still lie the
// stream's lag behind the present, so a tick costs one block and is heard
// as late after its grid time as in a steady stream. Devices that want a
// steady stream (ALSA straight to the hardware, SDL's disk driver, whose
// file is a timeline) are fed silence as before.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "console/sdl/posix_clock.h"
#include "console/sdl/stream_clock.h"
#include "console/square_wave.h"
#include "console/tone_queue.h"

namespace velm {

class SdlSpeaker {
 public:
  // `clock` gives the monotonic time that the grid counts from; it must
  // outlive the speaker. Tones may be queued at once; they sound once Start
  // has opened the device.
  SdlSpeaker(const PosixClock& clock, int volume_percent);
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Opens the sound device (once; later calls do nothing). Opening takes
  // some milliseconds, so the platform does it after the first frame is on
  // the screen; tones queued before are still heard whole, since the first
  // block is rendered from the stream's lag before the opening.
  void Start();

  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);

  // An SDL_AUDIODEVICEREMOVED event: if it is this speaker's device, closes
  // it with one line on stderr and goes on silently.
  void OnDeviceRemoved(const SDL_AudioDeviceEvent& event);

  [[nodiscard]] bool sounding() const { return device_ != 0; }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int length);
  void Fill(std::int16_t* samples, int count);
  // Whether the callback may sleep now: everything queued is rendered.
  [[nodiscard]] bool MaySleep() const;
  // Sleeps while MaySleep(); once a tone is queued into a dry stream, on
  // until the stream's next block can begin just before it.
  void SleepUntilSound(std::unique_lock<std::mutex>& lock);
  // Silences the sound from the point the device has reached (the stream
  // runs a lag behind the tone grid, so a silence on the grid's present
  // would still leave that much to sound) and waits until the device has
  // taken the block that fades it out.
  void FadeOut();
  void Close();

  const PosixClock& clock_;
  std::mutex mutex_;  // guards wave_, stream_ and blocks_ between the program and the audio thread
  std::condition_variable block_done_;  // signalled after a block while fading_ is set
  std::condition_variable tone_queued_;  // wakes a sleeping callback
  SquareWave wave_;
  StreamClock stream_;
  std::uint64_t blocks_ = 0;  // blocks rendered
  bool fading_ = false;
  bool sleep_when_idle_ = false;  // the device is a sound server's stream
  bool asleep_ = false;           // the callback waits for a tone
  bool ending_ = false;           // the device is about to close: no more sleeping
  // Set by a tone queued into a dry stream: where the stream's next block
  // is to begin.
  std::optional<std::int64_t> resume_sample_;
  bool stalled_ = false;  // the device took no block while the end's fade waited
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool started_ = false;
};

}  // namespace velm
