// Sends the window's changed pixels to an X server without waiting for it.
//
// SDL's window surface update ends every present with XSync, a round trip
// that costs the program a second wake-up in each second of an idle clock.
// On X11 the window draws into pixels of its own, which are sent with
// XPutImage, which copies them into the request, and a flush: nothing is
// shared with the server, so nothing has to wait for it to finish reading.
// Under any other display SDL's own update serves.
//
// The size of those pixels is the window's own on the server, read from it
// (SizeOnServer), not the one SDL believes: SDL takes the size it asks for
// as the window's at once, and when the window manager refuses it (a
// maximised window keeps its size) SDL never hears that it was not so.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "console/screen/geometry.h"

struct SDL_Surface;
struct SDL_Window;
struct _XDisplay;  // Xlib's Display
struct _XGC;       // Xlib's GC

namespace velm {

class X11Sender {
 public:
  // A sender for `window` when SDL drives it through X11 and its visual
  // keeps a pixel as XRGB8888 does (0x00RRGGBB in 32 bits); nothing
  // otherwise.
  [[nodiscard]] static std::optional<X11Sender> Of(SDL_Window* window);

  struct Size {
    int width = 0;
    int height = 0;
  };
  // The window's size as the server has it now (a round trip); nothing
  // when the server does not say.
  [[nodiscard]] std::optional<Size> SizeOnServer() const;

  // Sends the window pixels inside `areas` of `surface` (XRGB8888 pixels as
  // large as the window) to the window and flushes them out. False, with
  // nothing sent, when the surface does not keep a pixel in 32 bits.
  bool Send(const SDL_Surface& surface, std::span<const Rect> areas) const;

  // The display has gone: forgets the server's resources without freeing
  // them (which would make Xlib end the process).
  void Abandon() { static_cast<void>(gc_.release()); }

 private:
  struct GcFreer {
    _XDisplay* display;
    void operator()(_XGC* gc) const;
  };
  X11Sender(_XDisplay* display, unsigned long window, int depth, _XGC* gc);

  _XDisplay* display_;  // owned by SDL
  unsigned long window_;
  int depth_;
  std::unique_ptr<_XGC, GcFreer> gc_;
};

}  // namespace velm
