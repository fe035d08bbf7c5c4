// When a sound server's stream exists, and what is written into it.
//
// A stream that a sound server keeps open, even one that has run dry or is
// corked, can keep the server's mixer running; so the speaker has a stream
// only while something sounds. Its states:
//   asleep    no stream; nothing sounds;
//   starting  a tone was queued and a stream was asked for;
//   sounding  the stream is open and fed as time passes;
//   holding   everything queued is written, and silence after it for the
//             hold, so that the next sound of a ticking clock goes on in
//             the same stream: opening a stream is what costs a server most
//             (a new node to link, on PipeWire);
//   draining  everything queued is written; the server was asked to play it
//             out, after which the stream is closed.
// A tone queued while holding, or while draining early enough that the
// server still plays what was written, goes on in the same stream, written
// over the silence at its own place; a later one opens the next. A stream
// is held only until it is max_life_ns old: the next sound opens a new one,
// anchored anew, so that a sound card's clock drifting from the monotonic
// clock never moves the sound far from its time.
//
// The samples follow the monotonic clock (sample_time.h): sample s is to be
// heard at s / rate + the lag. A new stream is first given the prime, a
// stretch of silence, so that the server starts playing it; when the server
// says it has started, the moment anchors the stream's own sample count to
// the clock, and the sound is written from there at the place in the stream
// that is heard when its time comes. From then on the stream is written at
// time t up to the sample of t - render lag: a tone is queued before its
// start on the tone grid, so every sample written is final, and a tone
// meant to join the one before it is always seen in time. A stream that
// started a little too late for its first tone (up to max_late_ns) plays
// that tone at once instead: late, but whole; what lies further back (tones
// queued long before the sound started) is past and stays unheard.
//
// Pure decisions: no clock of its own, no sound library. Each event returns
// the Step that the caller carries out.
#pragma once

#include <cstdint>
#include <optional>

namespace velm {

class ServerStream {
 public:
  enum class State { kAsleep, kStarting, kSounding, kHolding, kDraining };

  struct Timing {
    int rate = 48000;
    std::int64_t lag_ns = 0;          // from a sample's place on the clock to its sound
    std::int64_t render_lag_ns = 0;   // how far the writing stays behind the present
    std::int64_t prime_ns = 0;        // the silence a stream begins with
    std::int64_t feed_period_ns = 0;  // the longest wait between writes
    std::int64_t margin_ns = 0;       // how far ahead of the playing a write must land
    std::int64_t max_late_ns = 0;     // the most a stream's first tone is heard late, whole
    std::int64_t hold_ns = 0;         // the silence a stream is kept for after its sound
    std::int64_t max_life_ns = 0;     // how old a stream may be and still be held
    std::int64_t lead = 0;            // samples before a tone that its start changes
    std::int64_t write_ahead_ns = 0;  // the most time before the sound's end is final
                                      // that its rest is written ahead (WriteAhead)
  };

  // What the caller does, in this order: close the stream, cancel the drain
  // asked for, open a new stream, write `silence` samples of silence, write
  // `count` samples from `first` (at the stream's own sample `at`, counted
  // from its start, when set; else after what was written), ask for a
  // drain, and call Feed again at `wake_ns` (when set). `hold` asks the
  // server, once a stream is first held, for the long buffer of a stream
  // that mostly plays silence, so that its mixer wakes rarely; a write over
  // what the server has already mixed makes it mix that part again.
  struct Step {
    bool close = false;
    bool cancel_drain = false;
    bool open = false;
    std::int64_t silence = 0;
    std::optional<std::int64_t> at = std::nullopt;
    std::int64_t first = 0;
    std::int64_t count = 0;
    // From this sample on, what is written is not final yet: it is rendered
    // as if nothing joined it (WriteAhead).
    std::optional<std::int64_t> ahead_from = std::nullopt;
    bool flush = false;  // drop what is written and not yet played (before the drain)
    bool drain = false;
    bool hold = false;
    std::optional<std::int64_t> wake_ns = std::nullopt;
    friend bool operator==(const Step&, const Step&) = default;
  };

  explicit ServerStream(const Timing& timing);

  // A tone from sample `start` was queued; what is queued now sounds until
  // sample `end`.
  Step OnQueued(std::int64_t now_ns, std::int64_t start, std::int64_t end);
  // The stream asked for is open.
  Step OnReady();
  // The server has begun to play the stream.
  Step OnStarted(std::int64_t now_ns, std::int64_t end);
  // A wake asked for by a Step.
  Step Feed(std::int64_t now_ns, std::int64_t end);
  // Writes the rest of what is queued at once, though it is not final yet,
  // and drains: for a sounding stream whose sound becomes final within
  // write_ahead_ns, when the program queues nothing before then (it sleeps
  // until `quiet_until_ns`, which the caller knows), so that its writing
  // does not wake again only to finish a sound that nothing can join. A
  // tone that joins it after all (a key cut the sleep short) opens a stream
  // of its own. Otherwise an empty Step.
  Step WriteAhead(std::int64_t now_ns, std::int64_t end, std::int64_t quiet_until_ns);
  // The server has played out everything written.
  Step OnDrained();
  // The stream failed or the server removed it: it is gone.
  Step OnLost();
  // The speaker closes: the sound was silenced (faded) and ends at `end`.
  // The rest is written at once and played out (a held stream, whose sound
  // is all written, drops the silence after it once that is heard; one
  // the server has not begun to play closes at once); nothing opens any
  // more.
  Step OnEnd(std::int64_t end);

  [[nodiscard]] State state() const { return state_; }
  // The next sample to write into the stream.
  [[nodiscard]] std::int64_t next() const { return next_; }
  // At the end: a held stream waits for its sound to be heard, then drops
  // the silence after it and drains.
  [[nodiscard]] bool closing() const { return close_ns_.has_value(); }

 private:
  [[nodiscard]] std::int64_t Frontier(std::int64_t now_ns) const;
  // Writes up to the frontier; drains once everything queued is written.
  Step Write(std::int64_t now_ns, std::int64_t end, Step step);

  // When the stream runs out of what was written.
  [[nodiscard]] std::int64_t HeldUntil() const;
  // When sample s of the sound is heard in this stream.
  [[nodiscard]] std::int64_t HeardNs(std::int64_t s) const;
  // When sample s becomes final: the render lag after its place, shifted
  // with a stream heard late.
  [[nodiscard]] std::int64_t FinalNs(std::int64_t s) const;
  // Has `step` write up to sample `to`: from next_ (at the pending seek)
  // when it writes nothing yet, else further on.
  void WriteTo(Step& step, std::int64_t to);
  // A tone from `start` goes on in the stream: the writing goes back to it
  // over the silence written ahead.
  Step GoOn(std::int64_t now_ns, std::int64_t start, std::int64_t end, Step step);

  Timing timing_;
  State state_ = State::kAsleep;
  bool started_ = false;  // the stream is anchored to the clock
  bool held_ = false;     // the stream was held once
  bool ending_ = false;
  bool reopen_ = false;  // a tone came while draining, too late to go on
  std::int64_t next_ = 0;
  std::optional<std::int64_t> seek_;      // the stream's own sample where next_ is to be written
  std::int64_t pending_start_ = 0;        // where the tone that opens the stream begins
  std::int64_t shift_ = 0;                // how much later than the lag this stream is heard
  std::int64_t offset_ = 0;               // the stream's own sample minus the sound's
  std::int64_t started_ns_ = 0;           // when the server began to play the stream
  std::int64_t sound_end_ = 0;            // where the sound written ends, silence after it
  std::int64_t written_end_ = 0;          // the furthest sample written
  std::optional<std::int64_t> close_ns_;  // at the end: when the held stream closes
};

}  // namespace velm
