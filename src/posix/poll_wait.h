// The one sleep the platform's waits share: ppoll over a set of descriptors,
// to the nanosecond; a sleeper that may add descriptors and timers of its
// own to that sleep (the sound server's); and a look at whether a socket's
// far end has hung up.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>

namespace velm {

// Sleeps up to `timeout_ns` (0 or less: only looks) until one of `fds`
// becomes readable, hangs up or fails; their revents say which, and a
// negative fd is skipped. False when the time ran out with nothing to see;
// a signal that interrupts the sleep counts as a wake.
bool PollFor(std::span<pollfd> fds, std::int64_t timeout_ns);

// PollFor's raw result: the count of descriptors with revents, 0 when the
// time ran out, -1 (errno EINTR) when a signal cut the sleep short.
int PollCount(std::span<pollfd> fds, std::int64_t timeout_ns);

// Carries out a sleep as PollFor would; one that serves another connection
// from the same thread watches its descriptors too, and may end the sleep
// early for a timer of its own (then it returns false, as for a timeout,
// and the caller sleeps again for what remains).
class PollSleeper {
 public:
  virtual ~PollSleeper() = default;
  virtual bool Sleep(std::span<pollfd> fds, std::int64_t timeout_ns) {
    return PollFor(fds, timeout_ns);
  }
};

// True once the peer of the socket `fd` has closed the connection. Never
// blocks.
[[nodiscard]] bool PeerHungUp(int fd);

}  // namespace velm
