// XPutImage of the window surface's pixels, on SDL's own X connection.
#include "platform/desktop/x11/x11_sender.h"

#include <SDL.h>

#include "platform/desktop/x11/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace velm {

X11Sender::X11Sender(_XDisplay* display, unsigned long window, int depth, _XGC* gc)
    : display_(display), window_(window), depth_(depth), gc_(gc, GcFreer{display}) {}

#if defined(SDL_VIDEO_DRIVER_X11)

std::optional<X11Sender> X11Sender::Of(SDL_Window* window) {
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x11->display, x11->window, &attributes) == 0) return std::nullopt;
  // 24- and 32-bit visuals keep a pixel in 32 bits, as the surface does,
  // and the window's own draws as XRGB8888.
  if (attributes.depth != 24 && attributes.depth != 32) return std::nullopt;
  const Visual* visual = attributes.visual;
  if (visual == nullptr || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
      visual->blue_mask != 0xff) {
    return std::nullopt;
  }
  GC gc = XCreateGC(x11->display, x11->window, 0, nullptr);
  if (gc == nullptr) return std::nullopt;
  return X11Sender(x11->display, x11->window, attributes.depth, gc);
}

void X11Sender::GcFreer::operator()(_XGC* gc) const { XFreeGC(display, gc); }

std::optional<X11Sender::Size> X11Sender::SizeOnServer() const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window_, &attributes) == 0 || attributes.width <= 0 ||
      attributes.height <= 0) {
    return std::nullopt;
  }
  return Size{attributes.width, attributes.height};
}

bool X11Sender::Send(const SDL_Surface& surface, std::span<const Rect> areas) const {
  if (surface.format->BytesPerPixel != 4) return false;
  XImage image{};
  image.width = surface.w;
  image.height = surface.h;
  image.format = ZPixmap;
  image.data = static_cast<char*>(surface.pixels);
  image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = depth_;
  image.bytes_per_line = surface.pitch;
  image.bits_per_pixel = 32;
  image.red_mask = surface.format->Rmask;
  image.green_mask = surface.format->Gmask;
  image.blue_mask = surface.format->Bmask;
  if (XInitImage(&image) == 0) return false;
  for (const Rect& r : areas) {
    XPutImage(display_, window_, gc_.get(), &image, r.x1, r.y1, r.x1, r.y1,
              static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
  }
  XFlush(display_);
  return true;
}

#else

std::optional<X11Sender> X11Sender::Of(SDL_Window*) { return std::nullopt; }
void X11Sender::GcFreer::operator()(_XGC*) const {}
std::optional<X11Sender::Size> X11Sender::SizeOnServer() const { return std::nullopt; }
bool X11Sender::Send(const SDL_Surface&, std::span<const Rect>) const { return false; }

#endif

}  // namespace velm
