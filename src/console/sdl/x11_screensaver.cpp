// libXss and libX11 are the ones SDL has loaded; nothing here links them.
#include "console/sdl/x11_screensaver.h"

#include <SDL_syswm.h>

namespace velm {

void LiftX11ScreenSaverSuspension(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return;
  }
  void* xss = SDL_LoadObject("libXss.so.1");
  if (xss == nullptr) return;  // then SDL had no suspension to make either
  void* x11 = SDL_LoadObject("libX11.so.6");
  using Query = Bool (*)(Display*, int*, int*);
  using Suspend = void (*)(Display*, Bool);
  using Flush = int (*)(Display*);
  auto query = reinterpret_cast<Query>(SDL_LoadFunction(xss, "XScreenSaverQueryExtension"));
  auto suspend = reinterpret_cast<Suspend>(SDL_LoadFunction(xss, "XScreenSaverSuspend"));
  auto flush = x11 != nullptr ? reinterpret_cast<Flush>(SDL_LoadFunction(x11, "XFlush")) : nullptr;
  // A server without the extension (XWayland) has no suspension to lift,
  // and Xlib would complain on stderr at the call.
  int event_base = 0;
  int error_base = 0;
  if (query != nullptr && suspend != nullptr &&
      query(info.info.x11.display, &event_base, &error_base) == True) {
    suspend(info.info.x11.display, False);
  }
  if (flush != nullptr) flush(info.info.x11.display);
  if (x11 != nullptr) SDL_UnloadObject(x11);
  SDL_UnloadObject(xss);
#else
  (void)window;
#endif
}

}  // namespace velm
