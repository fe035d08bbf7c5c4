// Finding the X connection through SDL's window information. Only Xlib's
// macros are used (they read the Display structure), so nothing here links
// against Xlib: SDL loads it.
#include "platform/desktop/x11/x11_display_link.h"

#include <SDL.h>

#include <optional>
#include <utility>

#include "platform/desktop/x11/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace velm {

#if defined(SDL_VIDEO_DRIVER_X11)

X11DisplayLink::X11DisplayLink(_XDisplay* display, std::string name)
    : DisplayLink(ConnectionNumber(display), std::move(name)), display_(display) {}

std::unique_ptr<X11DisplayLink> X11DisplayLink::Of(SDL_Window* window) {
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return nullptr;
  const char* name = DisplayString(x11->display);
  return std::unique_ptr<X11DisplayLink>(
      new X11DisplayLink(x11->display, name != nullptr ? name : ""));
}

bool X11DisplayLink::BeginSleep() const {
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE && QLength(display_) == 0;
}

#else

X11DisplayLink::X11DisplayLink(_XDisplay* display, std::string name)
    : DisplayLink(-1, std::move(name)), display_(display) {}
std::unique_ptr<X11DisplayLink> X11DisplayLink::Of(SDL_Window*) { return nullptr; }
bool X11DisplayLink::BeginSleep() const { return true; }

#endif

}  // namespace velm
