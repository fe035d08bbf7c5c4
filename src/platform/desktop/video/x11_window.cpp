#include "platform/desktop/video/x11_window.h"

#include <SDL_syswm.h>

namespace velm {

std::optional<X11Window> X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace velm
