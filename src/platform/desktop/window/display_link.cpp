// The wait shared by both displays.
#include "platform/desktop/window/display_link.h"

#include <algorithm>
#include <array>

#include "posix/poll_wait.h"

namespace velm {

bool DisplayLink::Lost() const { return PeerHungUp(fd_); }

bool DisplayLink::Wait(std::int64_t timeout_ns, std::span<pollfd> others,
                       PollSleeper* sleeper) const {
  for (pollfd& other : others) other.revents = 0;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return true;
  if (!BeginSleep()) return true;
  constexpr std::size_t kMaxOthers = 4;
  std::array<pollfd, 1 + kMaxOthers> fds{};
  fds[0] = {fd_, POLLIN | POLLRDHUP, 0};
  const std::size_t count = std::min(others.size(), kMaxOthers);
  for (std::size_t i = 0; i < count; ++i) fds[1 + i] = {others[i].fd, POLLIN, 0};
  const std::span<pollfd> watched(fds.data(), 1 + count);
  const bool woken =
      sleeper != nullptr ? sleeper->Sleep(watched, timeout_ns) : PollFor(watched, timeout_ns);
  EndSleep();
  for (std::size_t i = 0; i < count; ++i) others[i].revents = fds[1 + i].revents;
  return woken;
}

}  // namespace velm
