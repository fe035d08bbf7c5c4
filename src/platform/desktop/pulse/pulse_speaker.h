// The speaker on a sound server, through libpulse (PulseAudio, or PipeWire's
// pulse server): 48 kHz mono 16-bit, on the program's own thread. libpulse's
// plain mainloop is driven from the platform's one wait: the wait's sleep
// is this speaker's (Sleep), which polls the server's socket and the loop's
// timers together with the display, the signals and the clock's notice, and
// then dispatches what the server sent. So a tick costs only the wake-ups
// its messages to and from the server need, and no thread of libpulse's.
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
// but by a key, and a tone that joins after all opens a stream of its own. On PipeWire, where each new stream is a node to link, a
// stream is held through the silence between the ticks of a ticking clock,
// with a long buffer; on PulseAudio a held stream costs more than a new one
// (its sink mixes at the stream's latency, or must rewind what it has mixed
// to fit a tick in), so there every sound has its own stream. Samples follow the monotonic clock, so every tone is heard the
// same lag after its place on the tone grid.
//
// A server that goes away (killed, or restarted) leaves the clock silent
// after one line on stderr; the tone queue keeps the timing, so nothing else
// changes. At the end the sound is faded out and played out, but the end
// waits no longer than kEndWait for a server that has stopped answering.
#pragma once

#include <pulse/pulseaudio.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/pulse/server_stream.h"
#include "console/sound/square_wave.h"
#include "posix/poll_wait.h"
#include "posix/posix_clock.h"

namespace velm {

class PulseSpeaker : public PollSleeper {
 public:
  // Connects to the sound server that libpulse finds (PULSE_SERVER, the
  // user's runtime folder); nullptr, without a word, when none answers,
  // with the reason in `why_not` ("Connection refused").
  static std::unique_ptr<PulseSpeaker> Connect(const PosixClock& clock, int volume_percent,
                                               std::string& why_not);

  PulseSpeaker(const PosixClock& clock, int volume_percent);
  ~PulseSpeaker() override;
  PulseSpeaker(const PulseSpeaker&) = delete;
  PulseSpeaker& operator=(const PulseSpeaker&) = delete;

  // Tones arrive in order of start and never overlap (Platform::QueueTone).
  void Queue(const Tone& tone);
  void SilenceFrom(std::int64_t at);
  // The platform's sleep, in which the server is served.
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) override;

 private:
  bool ConnectContext();
  // One turn of the loop on its own, blocking: while connecting and at the
  // end. False when the loop fails.
  bool Iterate();
  // Carries out a step of the stream's states; with the mainloop's lock.
  void Carry(const ServerStream::Step& step);
  void OpenStream();
  // `fed`: for a stream held and fed through many sounds (PipeWire's);
  // otherwise for one that lives for one sound.
  static pa_buffer_attr BufferAttr(bool fed);
  void CloseStream();
  // Whether the server's next message matters now: the sleep wakes for
  // what it sends only then.
  [[nodiscard]] bool Awaiting() const;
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
  void ArmTimer(pa_time_event*& event, std::int64_t at_ns, pa_time_event_cb_t callback);
  void OnContextState();
  void OnStreamState();
  [[nodiscard]] std::int64_t Now() const { return clock_.MonotonicNs(); }

  // The loop's poll: within Sleep, the platform's sleep with the server's
  // descriptors added; otherwise a plain poll.
  static int PollCallback(pollfd* ufds, unsigned long nfds, int timeout_ms, void* self);
  static void ContextStateCallback(pa_context* context, void* self);
  static void ServerInfoCallback(pa_context* context, const pa_server_info* info, void* self);
  static void StreamStateCallback(pa_stream* stream, void* self);
  static void StartedCallback(pa_stream* stream, void* self);
  static void DrainCallback(pa_stream* stream, int success, void* self);
  static void FeedCallback(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                           void* self);
  static void ListenCallback(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                             void* self);
  static void EndWaitCallback(pa_mainloop_api* api, pa_time_event* event,
                              const struct timeval* tv, void* self);
  static void RetiredCallback(pa_mainloop_api* api, pa_time_event* event,
                              const struct timeval* tv, void* self);

  const PosixClock& clock_;
  SquareWave wave_;
  ServerStream state_;
  std::vector<std::int16_t> samples_;  // the block being written
  std::int64_t rt_offset_us_ = 0;      // libpulse's monotonic clock minus clock_'s, in us
  // The platform's sleep under way (Sleep), for the loop's poll.
  struct Sleeping {
    std::span<pollfd> fds;
    std::int64_t until_ns;  // the monotonic time at which it ends
    bool woken;  // one of fds woke it, or a signal
  };
  std::optional<Sleeping> sleep_;
  std::vector<pollfd> poll_fds_;  // the platform's and the server's, polled together
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_operation* drain_ = nullptr;
  pa_time_event* feed_timer_ = nullptr;
  pa_time_event* end_timer_ = nullptr;
  pa_time_event* listen_timer_ = nullptr;  // when the drain's answer is listened for
  // Streams left to play out, and when each is closed: once its sound has
  // been heard. Should nothing else wake the program, retired_timer_ does,
  // kRetiredWaitNs after the last of them is due.
  struct Retired {
    pa_stream* stream;
    std::int64_t close_ns;
  };
  std::vector<Retired> retired_;
  pa_time_event* retired_timer_ = nullptr;
  std::int64_t drain_heard_ns_ = 0;        // from then on
  std::int64_t lag_ns_ = 0;                // from a sample's place to its sound
  bool ready_ = false;     // the context has connected
  bool awaiting_start_ = false;  // the stream opened has not started yet
  bool pipewire_ = false;  // the server is PipeWire's: streams are held between ticks
  bool gone_ = false;      // the server went away after connecting
  bool ending_ = false;
  bool waited_out_ = false;  // the end's wait ran out
  std::string failure_;      // why ConnectContext failed
};

}  // namespace velm
