// The window on X11, through SDL: "VELM Clock & Alarm", resizable, the
// screen at 4:3 inside it with black bars (scaled_view.h).
//
// Drawing is done in software, into pixels of the window's own on X11
// (x11_sender.h) and into SDL's window surface elsewhere, and only the
// window pixels that show a changed part of the screen are drawn and sent
// to the display. A new size or an exposure redraws the whole window from
// the last frame shown. On X11 the size drawn is the one the server gives
// the window, read again at each of its events, so the picture fills what
// the window manager gives, in whatever order its answers come. The window
// keeps the screensaver rule (desktop_window.h); on an X server without a
// window manager, fullscreen is the window over its whole display.
//
// SDL's video is the window's (sdl_video.h), and so is SDL's event pump:
// Pump takes the keys (sdl_keys.h), the request to close, size changes and
// exposures, and hands on SDL's word that an audio device was removed. On
// X11 keys are read from X's own events, with the layout's characters
// (x11_keys.h); SDL's key events serve the other drivers. The
// platform sleeps on the X connection (x11_display_link.h); under any other
// driver SDL names explicitly (SDL_VIDEODRIVER) there is no link and SDL's
// own event wait serves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "console/platform.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "platform/desktop/window/desktop_window.h"
#include "platform/desktop/x11/sdl_video.h"
#include "platform/desktop/x11/x11_display_link.h"
#include "platform/desktop/x11/x11_sender.h"
#include "platform/scaled_view/scaled_view.h"

struct SDL_Surface;
struct SDL_Window;
struct SDL_WindowEvent;

namespace velm {

class SdlWindow final : public DesktopWindow {
 public:
  // Told of an output device of SDL's audio that was removed, by its id.
  using AudioDeviceRemoved = std::function<void(std::uint32_t which)>;

  // Starts SDL's video on the session's display (sdl_video.h) and opens
  // the window at the largest whole multiple of 640 x 480 that fits the
  // usable desktop (on a smaller desktop, the largest 4:3 size that fits),
  // or fullscreen (still 4:3), with or without a window manager. Throws
  // PlatformError.
  SdlWindow(const SdlVideo::Displays& displays, bool fullscreen,
            AudioDeviceRemoved audio_device_removed);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void Show(const Framebuffer& frame, Rect changed) override;
  bool Pump(KeyBuffer& keys) override;
  void SetIcon(const RgbaImage& icon) override;
  // A flashing taskbar entry, the urgency hint, until the window has the
  // focus.
  void RequestAttention() override;
  [[nodiscard]] const DisplayLink* link() const override { return link_.get(); }
  bool WaitForEvents(std::int64_t timeout_ns, int signal_fd, PollSleeper* sleeper) override;
  void Abandon() override;

 private:
  struct WindowCloser {
    void operator()(SDL_Window* window) const;
  };
  struct SurfaceFreer {
    void operator()(SDL_Surface* surface) const;
  };

  // A window event for this window (size change, exposure, fullscreen).
  void OnWindowEvent(const SDL_WindowEvent& event);
  // Fetches the surface to draw into; when it is new or has a new size, the
  // view, its colours and the shadow surface follow and true is returned.
  // The surface is null when the window has none (e.g. no pixels).
  bool Retarget();
  // The X11 window's pixels, as large as the window is on the server.
  bool RetargetOwnPixels();
  // Reads the window's size on the X server; true when it has changed.
  bool ReadServerSize();
  // Fullscreen without a window manager: the window, unframed, over the
  // whole of its display.
  void CoverTheDisplay();
  void RedrawAll();
  // Tells SDL (and the X server) what the screensaver rule says.
  void FollowScreenSaver();
  // Draws the window pixels inside `areas` and sends them to the display.
  void Draw(std::span<const Rect> areas);

  SdlVideo video_;  // first in, last out
  std::unique_ptr<SDL_Window, WindowCloser> window_;
  SDL_Surface* surface_ = nullptr;  // owned by the window, or own_
  // X11 only: the pixels drawn and sent, as large as server_size_.
  std::unique_ptr<SDL_Surface, SurfaceFreer> own_;
  X11Sender::Size server_size_;
  std::uint32_t surface_format_ = 0;
  // Drawn into instead when the window's pixels are not 32-bit with 8-bit
  // channels, then converted by SDL_BlitSurface.
  std::unique_ptr<SDL_Surface, SurfaceFreer> shadow_;
  std::unique_ptr<X11DisplayLink> link_;  // X11 only
  std::optional<X11Sender> sender_;       // X11 only, from the start
  ScaledView view_;
  ScreensaverRule screensaver_;
  bool keys_from_x11_ = false;
  AudioDeviceRemoved audio_device_removed_;
};

}  // namespace velm
