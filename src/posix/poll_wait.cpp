// ppoll, not poll: its timeout is in nanoseconds, so a wait for a deadline
// needs no precise sleep after it.
#include "posix/poll_wait.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "posix/posix_time.h"

namespace velm {

int PollCount(std::span<pollfd> fds, std::int64_t timeout_ns) {
  for (pollfd& fd : fds) fd.revents = 0;
  const timespec timeout = PosixTimeFromNs(std::max<std::int64_t>(timeout_ns, 0));
  return ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

bool PollFor(std::span<pollfd> fds, std::int64_t timeout_ns) {
  return PollCount(fds, timeout_ns) != 0;  // EINTR counts as a wake
}

bool PeerHungUp(int fd) {
  pollfd watched{fd, POLLIN | POLLRDHUP, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  if ((watched.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0) return true;
  // Readable: data, or the end of the stream on a socket that does not
  // report a hang-up.
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace velm
