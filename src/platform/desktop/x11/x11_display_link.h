// The X server's connection under SDL's window.
#pragma once

#include <memory>

#include "platform/desktop/window/display_link.h"

namespace velm {

class X11DisplayLink : public DisplayLink {
 public:
  // The link when SDL drives `window` through X11; nullptr otherwise.
  [[nodiscard]] static std::unique_ptr<X11DisplayLink> Of(SDL_Window* window);

  [[nodiscard]] const char* server() const override { return "X server"; }

 private:
  X11DisplayLink(void* display, int fd, std::string name);

  // Xlib may already have read events off the socket into its queue, where
  // no poll sees them.
  bool BeginSleep() const override;

  void* display_;  // the Xlib Display, owned by SDL
};

}  // namespace velm
