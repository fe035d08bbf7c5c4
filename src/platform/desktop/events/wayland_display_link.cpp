// Finding the Wayland connection through SDL's window information.
#include "platform/desktop/events/wayland_display_link.h"

#include <SDL_syswm.h>

#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

namespace velm {

WaylandDisplayLink::WaylandDisplayLink(void* display, int fd, std::string name)
    : DisplayLink(fd, std::move(name)), display_(display) {}

std::unique_ptr<WaylandDisplayLink> WaylandDisplayLink::Of(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
      info.info.wl.display != nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::unique_ptr<WaylandDisplayLink>(
        new WaylandDisplayLink(info.info.wl.display, wl_display_get_fd(info.info.wl.display),
                               name != nullptr ? name : "wayland-0"));
  }
#endif
  (void)window;
  return nullptr;
}

bool WaylandDisplayLink::BeginSleep() const {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  auto* display = static_cast<wl_display*>(display_);
  if (wl_display_prepare_read(display) != 0) return false;
  wl_display_flush(display);
#endif
  return true;
}

void WaylandDisplayLink::EndSleep() const {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  wl_display_cancel_read(static_cast<wl_display*>(display_));
#endif
}

}  // namespace velm
