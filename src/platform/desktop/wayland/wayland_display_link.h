// The Wayland compositor's connection under velm's own window.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/window/display_link.h"

struct wl_display;

namespace velm {

class WaylandDisplayLink : public DisplayLink {
 public:
  // The link on `display` (the window's connection, which outlives it),
  // named `name` in messages.
  WaylandDisplayLink(wl_display* display, std::string name);

  [[nodiscard]] const char* server() const override { return "compositor"; }

  // Wayland's way to sleep on the socket: announce the read (which fails
  // while events already read wait to be dispatched: the pump must come
  // first), send what is buffered, poll, and leave the reading to the pump.
  [[nodiscard]] bool BeginSleep() const override;
  void EndSleep() const override;

 private:
  wl_display* display_;
};

}  // namespace velm
