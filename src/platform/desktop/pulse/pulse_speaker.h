// The speaker on a sound server, through libpulse (PulseAudio, or PipeWire's
// pulse server): 48 kHz mono 16-bit, on the program's own thread, served in
// the platform's sleeps (the connection, pulse_connection.h).
//
// Between sounds velm holds no stream, so the server's mixer can sleep: a
// stream is opened when a tone is queued, fed while the sound lasts, played
// out and closed (ServerStream decides when; this file only carries its
// steps out). On PulseAudio a stream whose sound is all written is not
// drained (the drain's answer would wake the program once more a sound):
// it asks for a long buffer, so that its sink need not keep a short
// latency for it, and plays out on its own; it is closed once its sound has
// been heard, when the next stream starts or at a later wake. The last few
// milliseconds of a sound (a tick's, after the server's start) are written
// ahead, rendered as if nothing joined them, when the program sleeps past
// the moment they would become final: nothing can be queued before then
// but by a key, and a tone that joins after all opens a stream of its own.
// On PipeWire, where each new stream is a node to link, a stream is held
// through the silence between the ticks of a ticking clock, with a long
// buffer; on PulseAudio a held stream costs more than a new one (its sink
// mixes at the stream's latency, or must rewind what it has mixed to fit a
// tick in), so there every sound has its own stream. Samples follow the
// monotonic clock, so every tone is heard the same lag after its place on
// the tone grid.
//
// A server that goes away (killed, or restarted) leaves the clock silent
// after one line; the tone queue keeps the timing, so nothing else changes.
// At the end the sound is faded out and played out (PlayOut), but the end
// waits no longer than kEndWaitNs for a server that has stopped answering.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/say.h"
#include "console/sound/square_wave.h"
#include "console/sound/tone_queue.h"
#include "platform/desktop/pulse/pulse_connection.h"
#include "platform/desktop/pulse/pulse_handles.h"
#include "platform/desktop/pulse/server_stream.h"
#include "posix/poll_wait.h"
#include "posix/posix_clock.h"

namespace velm {

class PulseSpeaker : public PollSleeper, private PulseConnection::Client {
 public:
  // Connects to the sound server (PulseConnection); throws
  // std::runtime_error with the reason when none answers. `clock` must
  // outlive the speaker; `say` takes the lines of what goes wrong later.
  PulseSpeaker(const PosixClock& clock, int volume_percent, Say say);
  // Plays out what sounds (PlayOut), then closes.
  ~PulseSpeaker() override;
  PulseSpeaker(const PulseSpeaker&) = delete;
  PulseSpeaker& operator=(const PulseSpeaker&) = delete;

  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);
  // The platform's sleep, in which the server is served.
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override;

 private:
  // A stream left to play out, and when it is closed: once its sound has
  // been heard.
  struct Retired {
    PulseRetiredStream stream;
    std::int64_t close_ns;
  };

  // The end: fades the sound out where the stream has got to, writes what
  // is left of it and waits, no longer than kEndWaitNs, until the server
  // has played it out; says so when the server has stopped answering.
  void PlayOut();

  // PulseConnection::Client.
  [[nodiscard]] bool Awaiting() const override;
  void OnServerLost(const std::string& reason) override;

  // Carries out a step of the stream's states.
  void Carry(const ServerStream::Step& step);
  void OpenStream();
  void CloseStream();
  // Lets go of the drain under way, if any.
  void ForgetDrain();
  // Leaves the stream, its sound all written, to play out on its own.
  void Retire();
  // Closes the streams left to play out whose sound has been heard by
  // `now_ns` (all of them when `now_ns` is nullopt).
  void CloseRetired(std::optional<std::int64_t> now_ns);
  // Samples from `ahead_from` on are rendered from a copy of the wave, as
  // if nothing joined them: the wave itself stays where they begin.
  void WriteSamples(std::int64_t first, std::int64_t count, std::optional<std::int64_t> at,
                    std::optional<std::int64_t> ahead_from);
  // After a step of a sounding stream: writes the rest of its sound now,
  // when it is close to final and the program sleeps past that, so that
  // nothing can be queued to join it (ServerStream::WriteAhead).
  void WriteAheadIfQuiet();
  // The answers of the server to the stream, and the feed's timer.
  void OnStreamState();
  void OnStarted();
  void OnDrained();
  void OnFeed();
  [[nodiscard]] std::int64_t Now() const { return connection_.Now(); }

  Say say_;
  // First: everything after it is released before it.
  PulseConnection connection_;
  SquareWave wave_;
  ServerStream state_;
  std::int64_t lag_ns_;                // from a sample's place to its sound
  std::vector<std::int16_t> samples_;  // the block being written
  PulseConnection::Timer feed_timer_;
  PulseConnection::Timer listen_timer_;  // when the drain's answer is listened for
  // Should nothing else wake the program, retired_timer_ does, kRetiredWaitNs
  // after the last of the retired streams is due.
  PulseConnection::Timer retired_timer_;
  std::vector<Retired> retired_;
  PulseStream stream_;
  PulseOperation drain_;
  std::int64_t drain_heard_ns_ = 0;  // from then on
  bool awaiting_start_ = false;      // the stream opened has not started yet
  bool ending_ = false;
};

}  // namespace velm
