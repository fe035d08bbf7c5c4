// Finding the X connection through SDL's window information and polling its
// socket. Only Xlib's macros are used (they read the Display structure), so
// nothing here links against Xlib: SDL loads it.
#include "platform/desktop/events/display_link.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#include "platform/desktop/video/x11_window.h"

namespace velm {

std::optional<DisplayLink> DisplayLink::Of(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (const std::optional<X11Window> x11 = X11WindowOf(window)) {
    Display* display = static_cast<Display*>(x11->display);
    const char* name = DisplayString(display);
    return DisplayLink(Kind::kX11, display, ConnectionNumber(display), name != nullptr ? name : "");
  }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
      info.info.wl.display != nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return DisplayLink(Kind::kWayland, info.info.wl.display,
                       wl_display_get_fd(info.info.wl.display), name != nullptr ? name : "wayland-0");
  }
#endif
  (void)window;
  return std::nullopt;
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
  if (kind_ == Kind::kX11 && QLength(static_cast<Display*>(display_)) > 0) return true;
#endif
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  // Wayland's way to sleep on the socket: announce the read (which fails
  // while events already read wait to be dispatched: the pump must come
  // first), send what is buffered, poll, and leave the reading to SDL.
  auto* wayland = static_cast<wl_display*>(display_);
  if (kind_ == Kind::kWayland) {
    if (wl_display_prepare_read(wayland) != 0) return true;
    wl_display_flush(wayland);
  }
#endif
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
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (kind_ == Kind::kWayland) wl_display_cancel_read(wayland);
#endif
  for (std::size_t i = 0; i < count; ++i) others[i].revents = fds[1 + i].revents;
  return ready != 0;  // EINTR counts as a wake
}

}  // namespace velm
