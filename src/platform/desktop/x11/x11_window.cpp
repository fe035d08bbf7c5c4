// The X11 handles behind an SDL window, and what is asked of its server
// directly.
#include "platform/desktop/x11/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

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

bool WindowManagerMakesFullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return true;
  Display* display = x11->display;
  const Window root = DefaultRootWindow(display);
  // Only the root window is read: it always exists, so no X error can come
  // of it (an error would end the process through Xlib's default handler).
  const auto atom_list = [&](const char* name) {
    std::vector<Atom> atoms;
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
      for (unsigned long i = 0; i < count; ++i) atoms.push_back(static_cast<Atom>(values[i]));
    }
    if (data != nullptr) XFree(data);
    return atoms;
  };
  if (atom_list("_NET_SUPPORTING_WM_CHECK").empty()) return false;
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (fullscreen == None) return false;
  for (const Atom atom : atom_list("_NET_SUPPORTED")) {
    if (atom == fullscreen) return true;
  }
  return false;
#else
  (void)window;
  return true;
#endif
}

void FlushX11(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (const std::optional<X11Window> x11 = X11WindowOf(window)) XFlush(x11->display);
#else
  (void)window;
#endif
}

}  // namespace velm
