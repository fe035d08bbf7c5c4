// libXss is the one SDL has loaded; nothing here links it.
#include "platform/desktop/x11/x11_screensaver.h"

#include <SDL.h>

#include <optional>

#include "platform/desktop/x11/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace velm {

void LiftX11ScreenSaverSuspension(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return;
  Display* display = x11->display;
  void* xss = SDL_LoadObject("libXss.so.1");
  if (xss == nullptr) return;  // then SDL had no suspension to make either
  using Query = Bool (*)(Display*, int*, int*);
  using Suspend = void (*)(Display*, Bool);
  auto query = reinterpret_cast<Query>(SDL_LoadFunction(xss, "XScreenSaverQueryExtension"));
  auto suspend = reinterpret_cast<Suspend>(SDL_LoadFunction(xss, "XScreenSaverSuspend"));
  // A server without the extension (XWayland) has no suspension to lift,
  // and Xlib would complain on stderr at the call.
  int event_base = 0;
  int error_base = 0;
  if (query != nullptr && suspend != nullptr && query(display, &event_base, &error_base) == True) {
    suspend(display, False);
  }
  XFlush(display);
  SDL_UnloadObject(xss);
#else
  (void)window;
#endif
}

}  // namespace velm
