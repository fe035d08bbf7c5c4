// The one sleep every display link shares: ppoll over a set of descriptors,
// to the nanosecond, and a look at whether a socket's far end has hung up.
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

// True once the peer of the socket `fd` has closed the connection. Never
// blocks.
[[nodiscard]] bool PeerHungUp(int fd);

}  // namespace velm
