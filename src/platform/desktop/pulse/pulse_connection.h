// The connection to a sound server through libpulse (PulseAudio, or
// PipeWire's pulse server), on the program's own thread: the handshake, and
// libpulse's plain mainloop driven from the platform's one wait. The wait's
// sleep is this connection's (Sleep), which polls the server's socket and
// the loop's timers together with the display, the signals and the clock's
// notice, and then dispatches what the server sent. So a tick costs only the
// wake-ups its messages to and from the server need, and no thread of
// libpulse's.
//
// What the server sends while nothing from it is awaited (its requests for
// data, which the clock-led writing does not need, and the answers to
// closes and buffer changes) waits in the socket until the next wake: the
// sleep wakes for the server only when its Client awaits an answer, or when
// the connection hangs up or fails.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/pulse/pulse_handles.h"
#include "posix/posix_clock.h"

namespace velm {

class PulseConnection {
 public:
  // What the connection asks of the streams it serves. Called only once
  // connected.
  class Client {
   public:
    // Whether the server's next message matters now.
    [[nodiscard]] virtual bool Awaiting() const = 0;
    // The server went away (killed, or restarted): `reason` is libpulse's
    // ("Connection terminated"). Nothing reaches it any more.
    virtual void OnServerLost(const std::string& reason) = 0;

   protected:
    ~Client() = default;
  };

  // A timer on the loop, which runs `fire` in the sleep (or the blocking
  // wait) that reaches its time.
  class Timer {
   public:
    Timer(PulseConnection& connection, std::function<void()> fire);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    // Arms the timer for the monotonic time `at_ns`, or moves it there.
    void At(std::int64_t at_ns);
    void Disarm();

   private:
    PulseConnection& connection_;
    std::function<void()> fire_;
    PulseTimeEvent event_;  // made when first armed
  };

  // How a blocking wait (RunUntil) ended.
  enum class Wait { kDone, kOutOfTime, kFailed };

  // Connects to the sound server that libpulse finds (PULSE_SERVER, the
  // user's runtime folder) and asks which server it is, waiting up to a
  // second for both. Throws std::runtime_error with the reason when none
  // answers ("Connection refused", "no answer within 1 s"). `clock` and
  // `client` must outlive the connection.
  PulseConnection(const PosixClock& clock, Client& client);
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // The platform's sleep, in which the server is served: PollFor's, with
  // the server's descriptors added and the loop's timers run.
  bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns);
  // One turn of the loop that does not block: what is asked of the server
  // goes out, what it has sent is dispatched.
  void Turn();
  // Runs the loop on its own, blocking, until `done` holds, the monotonic
  // time `deadline_ns` has passed, or the server is gone.
  Wait RunUntil(std::int64_t deadline_ns, const std::function<bool()>& done);

  [[nodiscard]] pa_context* context() const { return context_.get(); }
  // The server is PipeWire's pulse server.
  [[nodiscard]] bool pipewire() const { return pipewire_; }
  // The server went away after connecting.
  [[nodiscard]] bool gone() const { return gone_; }
  // Within Sleep (in a callback it dispatches): when the sleep ends.
  [[nodiscard]] std::optional<std::int64_t> sleep_end_ns() const;
  [[nodiscard]] std::int64_t Now() const { return clock_.MonotonicNs(); }

 private:
  // The platform's sleep under way, for the loop's poll.
  struct Sleeping {
    std::span<pollfd> fds;
    std::int64_t until_ns;  // the monotonic time at which it ends
    bool woken;             // one of fds woke it, or a signal
  };

  // The loop's poll: within Sleep, the platform's sleep with the server's
  // descriptors added; otherwise a plain poll.
  int Poll(std::span<pollfd> theirs, int timeout_ms);
  void OnContextState();
  [[nodiscard]] bool Awaiting() const { return ready_ && client_.Awaiting(); }

  const PosixClock& clock_;
  Client& client_;
  std::int64_t rt_offset_us_ = 0;  // libpulse's monotonic clock minus clock_'s, in us
  std::optional<Sleeping> sleep_;
  std::vector<pollfd> poll_fds_;  // the platform's and the server's, polled together
  bool ready_ = false;            // connected, and the server said which it is
  bool pipewire_ = false;
  bool gone_ = false;
  bool out_of_time_ = false;  // RunUntil's deadline has passed
  // Declared in the order they are made: each is released before the one
  // it was made from.
  PulseLoop loop_;
  PulseContext context_;
  Timer deadline_;  // RunUntil's
};

}  // namespace velm
