// Finding the X connection through SDL's window information. Only Xlib's
// macros are used (they read the Display structure), so nothing here links
// against Xlib: SDL loads it.
#include "platform/desktop/x11/x11_display_link.h"

#include <SDL_syswm.h>

#include "platform/desktop/x11/x11_window.h"

namespace velm {

X11DisplayLink::X11DisplayLink(void* display, int fd, std::string name)
    : DisplayLink(fd, std::move(name)), display_(display) {}

std::unique_ptr<X11DisplayLink> X11DisplayLink::Of(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (const std::optional<X11Window> x11 = X11WindowOf(window)) {
    Display* display = static_cast<Display*>(x11->display);
    const char* name = DisplayString(display);
    return std::unique_ptr<X11DisplayLink>(new X11DisplayLink(
        display, ConnectionNumber(display), name != nullptr ? name : ""));
  }
#endif
  (void)window;
  return nullptr;
}

bool X11DisplayLink::BeginSleep() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  return QLength(static_cast<Display*>(display_)) == 0;
#else
  return true;
#endif
}

}  // namespace velm
