// The X11 handles behind an SDL window, for the parts of the platform that
// talk to the X server themselves (x11_display_link.h, x11_sender.h).
#pragma once

#include <SDL.h>

#include <optional>

namespace velm {

struct X11Window {
  void* display;         // the Xlib Display, owned by SDL
  unsigned long window;  // the X window id
};

// The handles when SDL drives `window` through X11; nothing otherwise.
[[nodiscard]] std::optional<X11Window> X11WindowOf(SDL_Window* window);

}  // namespace velm
