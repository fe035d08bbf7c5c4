// The read that a sleep on the compositor's socket announces, and gives up.
#include "platform/desktop/wayland/wayland_display_link.h"

#include <wayland-client.h>

#include <utility>

namespace velm {

WaylandDisplayLink::WaylandDisplayLink(wl_display* display, std::string name)
    : DisplayLink(wl_display_get_fd(display), std::move(name)), display_(display) {}

bool WaylandDisplayLink::BeginSleep() const {
  if (wl_display_prepare_read(display_) != 0) return false;
  wl_display_flush(display_);
  return true;
}

void WaylandDisplayLink::EndSleep() const { wl_display_cancel_read(display_); }

}  // namespace velm
