// The Wayland compositor's connection under SDL's window.
#pragma once

#include <memory>

#include "platform/desktop/window/display_link.h"

namespace velm {

class WaylandDisplayLink : public DisplayLink {
 public:
  // The link when SDL drives `window` through Wayland; nullptr otherwise.
  [[nodiscard]] static std::unique_ptr<WaylandDisplayLink> Of(SDL_Window* window,
                                                              const std::string& name);
  // The link on a connection of the platform's own (a wl_display), named
  // `name` in messages.
  [[nodiscard]] static std::unique_ptr<WaylandDisplayLink> For(void* display, std::string name);

  [[nodiscard]] const char* server() const override { return "compositor"; }

 private:
  WaylandDisplayLink(void* display, int fd, std::string name);

  // Wayland's way to sleep on the socket: announce the read (which fails
  // while events already read wait to be dispatched: the pump must come
  // first), send what is buffered, poll, and leave the reading to SDL.
  bool BeginSleep() const override;
  void EndSleep() const override;

  void* display_;  // the wl_display, owned by SDL
};

}  // namespace velm
