// The X11 handles behind SDL's window, for the parts of the X11 backend that
// talk to the X server themselves (x11_display_link.h, x11_sender.h,
// x11_screensaver.h).
#pragma once

#include <optional>

struct SDL_Window;
struct _XDisplay;  // Xlib's Display

namespace velm {

struct X11Window {
  _XDisplay* display;    // owned by SDL
  unsigned long window;  // the X window's id
};

// The handles when SDL drives `window` through X11; nothing otherwise.
[[nodiscard]] std::optional<X11Window> X11WindowOf(SDL_Window* window);

// Whether a window manager runs on the X server behind `window` that makes
// windows fullscreen when asked (it lists _NET_WM_STATE_FULLSCREEN among
// what it supports, EWMH); without one (a bare X server, as on a dedicated
// clock screen) SDL's request for fullscreen is never carried out. True for
// a window that SDL does not drive through X11 (another display makes
// windows fullscreen itself).
[[nodiscard]] bool WindowManagerMakesFullscreen(SDL_Window* window);

// Sends what Xlib holds for the X server behind `window` now, without
// waiting for it; nothing for a window SDL does not drive through X11.
// SDL's requests that are not presents (the urgency hint, say) wait in
// Xlib's buffer otherwise until the next call that flushes it.
void FlushX11(SDL_Window* window);

// Sends what Xlib holds for the X server behind `window` now, without
// waiting for it; nothing for a window SDL does not drive through X11.
// SDL's requests that are not presents (the urgency hint, say) wait in
// Xlib's buffer otherwise until the next call that flushes it.
void FlushX11(SDL_Window* window);

}  // namespace velm
