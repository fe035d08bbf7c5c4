// Finding the X connection through SDL's window information and polling its
// socket. Only Xlib's macros are used (they read the Display structure), so
// nothing here links against Xlib: SDL loads it.
#include "console/sdl/display_link.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

#include "console/sdl/x11_window.h"

namespace velm {

std::optional<DisplayLink> DisplayLink::Of(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return std::nullopt;
  Display* display = static_cast<Display*>(x11->display);
  const char* name = DisplayString(display);
  return DisplayLink(display, ConnectionNumber(display), name != nullptr ? name : "");
#else
  (void)window;
  return std::nullopt;
#endif
}

bool DisplayLink::Lost() const {
  pollfd fd{fd_, POLLIN | POLLRDHUP, 0};
  int ready = 0;
  do {
    ready = ::poll(&fd, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  if ((fd.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0) return true;
  // Readable: data, or the end of the stream on a socket that does not
  // report a hang-up.
  char byte = 0;
  const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0;
}

bool DisplayLink::Wait(std::int64_t timeout_ns, std::span<pollfd> others) const {
  for (pollfd& other : others) other.revents = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (QLength(static_cast<Display*>(display_)) > 0) return true;
#endif
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return true;
  constexpr std::size_t kMaxOthers = 4;
  std::array<pollfd, 1 + kMaxOthers> fds{};
  fds[0] = {fd_, POLLIN | POLLRDHUP, 0};
  const std::size_t count = std::min(others.size(), kMaxOthers);
  for (std::size_t i = 0; i < count; ++i) fds[1 + i] = {others[i].fd, POLLIN, 0};
  // ppoll, not poll: its timeout is in nanoseconds, so a wait for a
  // deadline needs no precise sleep after it. A negative fd is skipped.
  const std::int64_t ns = std::max<std::int64_t>(timeout_ns, 0);
  const timespec timeout{static_cast<std::time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
  const int ready = ::ppoll(fds.data(), 1 + count, &timeout, nullptr);
  for (std::size_t i = 0; i < count; ++i) others[i].revents = fds[1 + i].revents;
  return ready != 0;  // EINTR counts as a wake
}

}  // namespace velm
