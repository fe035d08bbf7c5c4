// Finding the Wayland connection, SDL's or the platform's own window's.
#include "platform/desktop/wayland/wayland_display_link.h"

#include <SDL_syswm.h>

#include <string>

#include <wayland-client.h>

namespace velm {

WaylandDisplayLink::WaylandDisplayLink(void* display, int fd, std::string name)
    : DisplayLink(fd, std::move(name)), display_(display) {}

std::unique_ptr<WaylandDisplayLink> WaylandDisplayLink::Of(SDL_Window* window, const std::string& name) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
      info.info.wl.display != nullptr) {
    return std::unique_ptr<WaylandDisplayLink>(
        new WaylandDisplayLink(info.info.wl.display, wl_display_get_fd(info.info.wl.display),
                               name.empty() ? "wayland-0" : name));
  }
#endif
  (void)window;
  (void)name;
  return nullptr;
}

std::unique_ptr<WaylandDisplayLink> WaylandDisplayLink::For(void* display, std::string name) {
  return std::unique_ptr<WaylandDisplayLink>(new WaylandDisplayLink(
      display, wl_display_get_fd(static_cast<wl_display*>(display)), std::move(name)));
}

bool WaylandDisplayLink::BeginSleep() const {
  auto* display = static_cast<wl_display*>(display_);
  if (wl_display_prepare_read(display) != 0) return false;
  wl_display_flush(display);
  return true;
}

void WaylandDisplayLink::EndSleep() const {
  wl_display_cancel_read(static_cast<wl_display*>(display_));
}

}  // namespace velm
