// The window that shows the screen: "VELM Clock & Alarm", resizable, the
// screen at 4:3 inside it with black bars (scaler.h).
//
// Drawing is done in software, into pixels of the window's own on X11
// (x11_sender.h) and into SDL's window surface elsewhere, and only the
// window pixels that show a changed part of the screen are drawn and sent
// to the display. A new size or an exposure redraws the whole window from
// the last frame shown. On X11 the size drawn is the one the server gives
// the window, read again at each of its events, so the picture fills what
// the window manager gives, in whatever order its answers come.
//
// The screensaver may blank the screen while the window is a window, and is
// held off while it is fullscreen (asked for at start, made so by the
// window manager, or simply covering its whole display): a clock left in a
// corner all day should not keep the screen lit, one shown as a desk clock
// should.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <span>

#include "console/platform.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/scaled_view/scaler.h"
#include "platform/desktop/x11/x11_sender.h"

namespace velm {

class SdlWindow {
 public:
  // Opens the window at the largest whole multiple of 640 x 480 that fits
  // the usable desktop (on a smaller desktop, the largest 4:3 size that
  // fits), or fullscreen (still 4:3), with or without a window manager.
  // Throws PlatformError.
  explicit SdlWindow(bool fullscreen);

  // Shows `frame`, of which only the pixels inside `changed` differ from the
  // frame shown before.
  void Show(const Framebuffer& frame, Rect changed);

  // A window event for this window (size change, exposure, fullscreen).
  void OnWindowEvent(const SDL_WindowEvent& event);

  // The picture the desktop shows for the window.
  void SetIcon(const RgbaImage& icon);
  // Asks the desktop to draw the person's eye to the window (a flashing
  // taskbar entry, the urgency hint) until it has the focus; nothing when it
  // has it already.
  void RequestAttention();

  [[nodiscard]] Uint32 id() const { return SDL_GetWindowID(window_.get()); }
  [[nodiscard]] SDL_Window* handle() const { return window_.get(); }

  // The display has gone: forgets the window without asking the display to
  // destroy it (which would make Xlib end the process).
  void Abandon();

 private:
  struct WindowCloser {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  struct SurfaceFreer {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };

  // Fetches the surface to draw into; when it is new or has a new size,
  // the scaler, the colours and the shadow surface follow and true is
  // returned. The surface is null when the window has none (e.g. no
  // pixels).
  bool Retarget();
  // The X11 window's pixels, as large as the window is on the server.
  bool RetargetOwnPixels();
  // Reads the window's size on the X server; true when it has changed.
  bool ReadServerSize();
  // Fullscreen without a window manager: the window, unframed, over the
  // whole of its display.
  void CoverTheDisplay();
  void RedrawAll();
  // Lets the screensaver blank the screen unless the window is fullscreen.
  void FollowScreenSaver();
  // Draws the window pixels inside `areas` and sends them to the display.
  void Draw(std::span<const Rect> areas);

  std::unique_ptr<SDL_Window, WindowCloser> window_;
  SDL_Surface* surface_ = nullptr;  // owned by the window, or own_
  // X11 only: the pixels drawn and sent, as large as server_size_.
  std::unique_ptr<SDL_Surface, SurfaceFreer> own_;
  SDL_Point server_size_{};
  Uint32 surface_format_ = 0;
  // Drawn into instead when the window's pixels are not 32-bit with 8-bit
  // channels, then converted by SDL_BlitSurface.
  std::unique_ptr<SDL_Surface, SurfaceFreer> shadow_;
  Framebuffer shown_;
  Scaler scaler_;
  TargetColours colours_;
  std::optional<X11Sender> sender_;  // X11 only, from the start
  std::optional<bool> saver_held_off_;  // what the screensaver was last told
};

}  // namespace velm
