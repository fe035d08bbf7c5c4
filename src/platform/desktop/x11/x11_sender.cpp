// XPutImage of the window surface's pixels, on SDL's own X connection.
#include "platform/desktop/x11/x11_sender.h"

#include "platform/desktop/x11/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace velm {

#if defined(SDL_VIDEO_DRIVER_X11)

std::optional<X11Sender> X11Sender::Of(SDL_Window* window) {
  const std::optional<X11Window> x11 = X11WindowOf(window);
  if (!x11) return std::nullopt;
  Display* display = static_cast<Display*>(x11->display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, x11->window, &attributes) == 0) return std::nullopt;
  // 24- and 32-bit visuals keep a pixel in 32 bits, as the surface does,
  // and the window's own draws as XRGB8888.
  if (attributes.depth != 24 && attributes.depth != 32) return std::nullopt;
  const Visual* visual = attributes.visual;
  if (visual == nullptr || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
      visual->blue_mask != 0xff) {
    return std::nullopt;
  }
  GC gc = XCreateGC(display, x11->window, 0, nullptr);
  if (gc == nullptr) return std::nullopt;
  return X11Sender(display, x11->window, attributes.depth, gc);
}

X11Sender::X11Sender(void* display, unsigned long window, int depth, void* gc)
    : display_(display), window_(window), depth_(depth), gc_(gc, GcFreer{display}) {}

void X11Sender::GcFreer::operator()(void* gc) const {
  XFreeGC(static_cast<Display*>(display), static_cast<GC>(gc));
}

std::optional<SDL_Point> X11Sender::SizeOnServer() const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(static_cast<Display*>(display_), window_, &attributes) == 0 ||
      attributes.width <= 0 || attributes.height <= 0) {
    return std::nullopt;
  }
  return SDL_Point{attributes.width, attributes.height};
}

bool X11Sender::Send(const SDL_Surface& surface, std::span<const SDL_Rect> rects) const {
  if (surface.format->BytesPerPixel != 4) return false;
  Display* display = static_cast<Display*>(display_);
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
  for (const SDL_Rect& r : rects) {
    XPutImage(display, window_, static_cast<GC>(gc_.get()), &image, r.x, r.y, r.x, r.y,
              static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  }
  XFlush(display);
  return true;
}

#else

std::optional<X11Sender> X11Sender::Of(SDL_Window*) { return std::nullopt; }
X11Sender::X11Sender(void* display, unsigned long window, int depth, void* gc)
    : display_(display), window_(window), depth_(depth), gc_(gc, GcFreer{display}) {}
void X11Sender::GcFreer::operator()(void*) const {}
std::optional<SDL_Point> X11Sender::SizeOnServer() const { return std::nullopt; }
bool X11Sender::Send(const SDL_Surface&, std::span<const SDL_Rect>) const { return false; }

#endif

}  // namespace velm
