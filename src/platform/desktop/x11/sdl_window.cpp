// Opening the window, keeping its surface, drawing the scaled screen and
// pumping SDL's events.
#include "platform/desktop/x11/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/platform_error.h"
#include "platform/desktop/x11/sdl_keys.h"
#include "platform/desktop/x11/x11_keys.h"
#include "platform/desktop/x11/x11_screensaver.h"
#include "platform/desktop/x11/x11_window.h"

namespace velm {

namespace {

constexpr const char* kTitle = "VELM Clock & Alarm";

// Events the program never looks at; ignoring them keeps them from waking
// the event wait.
constexpr Uint32 kIgnoredEvents[] = {
    SDL_KEYUP,           SDL_TEXTINPUT,       SDL_TEXTEDITING,      SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,   SDL_MOUSEWHEEL,       SDL_FINGERDOWN,
    SDL_FINGERUP,        SDL_FINGERMOTION,    SDL_AUDIODEVICEADDED, SDL_KEYMAPCHANGED,
    SDL_SYSWMEVENT,      SDL_CLIPBOARDUPDATE, SDL_DROPFILE,         SDL_DROPTEXT,
};

struct Size {
  int width = kShownWidth;
  int height = kShownHeight;
};

// The largest whole multiple of 640 x 480 that fits the usable desktop
// with room for a frame of the given extra size; on a desktop smaller than
// 640 x 480, the largest 4:3 size that fits it.
Size StartSize(int extra_width, int extra_height) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {};
  const int room_w = usable.w - extra_width;
  const int room_h = usable.h - extra_height;
  const int scale = std::min(room_w / kShownWidth, room_h / kShownHeight);
  if (scale >= 1) return {kShownWidth * scale, kShownHeight * scale};
  const int width =
      std::max(kShownWidth / 10, std::min(room_w, room_h * kShownWidth / kShownHeight));
  return {width, width * kShownHeight / kShownWidth};
}

// 32-bit pixels whose channels are whole bytes, which the scaler blends.
bool ScalerCanDraw(const SDL_PixelFormat& f) {
  return f.BytesPerPixel == 4 && f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0 &&
         f.Rshift % 8 == 0 && f.Gshift % 8 == 0 && f.Bshift % 8 == 0 &&
         (f.Amask == 0 || (f.Aloss == 0 && f.Ashift % 8 == 0));
}

// Where a format the scaler can draw keeps its channels; opaque as
// SDL_MapRGB makes a colour.
PixelLayout LayoutOf(const SDL_PixelFormat& f) { return {f.Rshift, f.Gshift, f.Bshift, f.Amask}; }

SDL_Rect ToSdl(Rect r) { return {r.x1, r.y1, r.width(), r.height()}; }

// Fullscreen as SDL made it, or as the window manager did: SDL's X11 driver
// does not follow the window manager's fullscreen in its flags, so a window
// that covers all of its display counts as fullscreen too.
bool CoversItsDisplay(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return true;
  SDL_Rect display{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  return x <= display.x && y <= display.y && x + w >= display.x + display.w &&
         y + h >= display.y + display.h;
}

}  // namespace

void SdlWindow::WindowCloser::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
void SdlWindow::SurfaceFreer::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

SdlWindow::SdlWindow(const SdlVideo::Displays& displays, bool fullscreen,
                     AudioDeviceRemoved audio_device_removed)
    : video_(displays), audio_device_removed_(std::move(audio_device_removed)) {
  const Size size = fullscreen ? Size{} : StartSize(0, 0);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                 size.height, flags));
  if (!window_) throw PlatformError(std::string("cannot open a window (") + SDL_GetError() + ")");
  sender_ = X11Sender::Of(window_.get());
  if (fullscreen) {
    SDL_ShowCursor(SDL_DISABLE);
    // On an X server without a window manager nobody carries out SDL's
    // request: the window is put over the whole display instead.
    if (!WindowManagerMakesFullscreen(window_.get())) CoverTheDisplay();
  } else {
    // The window manager's frame is known only once the window is up; the
    // frame must fit too.
    SDL_PumpEvents();  // takes in the frame's size, if the window manager has set it
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) == 0) {
      const Size framed = StartSize(left + right, top + bottom);
      if (framed.width < size.width) {
        SDL_SetWindowSize(window_.get(), framed.width, framed.height);
        SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
  }
  SDL_StopTextInput();
  for (Uint32 type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
  if (X11WindowOf(window_.get())) {
    keys_from_x11_ = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  link_ = X11DisplayLink::Of(window_.get());
  ReadServerSize();
  FollowScreenSaver();
  RedrawAll();
}

SdlWindow::~SdlWindow() = default;

void SdlWindow::CoverTheDisplay() {
  SDL_Rect display{};
  const int index = SDL_GetWindowDisplayIndex(window_.get());
  if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
  SDL_SetWindowFullscreen(window_.get(), 0);
  SDL_SetWindowBordered(window_.get(), SDL_FALSE);
  SDL_SetWindowPosition(window_.get(), display.x, display.y);
  SDL_SetWindowSize(window_.get(), display.w, display.h);
}

void SdlWindow::Show(const Framebuffer& frame, Rect changed) {
  const std::vector<Rect> areas = view_.Take(frame, changed);
  if (!window_) return;
  if (Retarget()) {
    RedrawAll();
    return;
  }
  Draw(areas);
}

bool SdlWindow::Pump(KeyBuffer& keys) {
  bool close = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    switch (event.type) {
      case SDL_QUIT:
        close = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
        if (window_ && event.window.windowID == SDL_GetWindowID(window_.get()))
          OnWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        if (keys_from_x11_) break;
        if (auto key = KeyFromSdl(event.key.keysym)) keys.Push(*key);
        break;
      case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr) {
          if (auto key = KeyFromX11(*event.syswm.msg)) keys.Push(*key);
        }
        break;
      case SDL_AUDIODEVICEREMOVED:
        if (event.adevice.iscapture == 0 && audio_device_removed_)
          audio_device_removed_(event.adevice.which);
        break;
      default:
        break;
    }
  }
  return close;
}

bool SdlWindow::WaitForEvents(std::int64_t timeout_ns, int signal_fd, PollSleeper* sleeper) {
  if (sleeper != nullptr) {
    // SDL's wait would leave the sound server unserved: the slice is slept
    // on the server, and SDL's queue looked at after it.
    std::array<pollfd, 1> signal{{{signal_fd, POLLIN, 0}}};
    if (sleeper->Sleep(signal, timeout_ns)) return true;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout_ns / kNsPerMillisecond)) == 1;
}

void SdlWindow::OnWindowEvent(const SDL_WindowEvent& event) {
  if (!window_) return;
  FollowScreenSaver();
  // Any of the window's events may follow a new size on the server that
  // SDL has not passed on (it drops one equal to the size it last asked
  // for, and never hears of one that was refused).
  if (ReadServerSize()) {
    RedrawAll();
    return;
  }
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      RedrawAll();
      break;
    default:
      break;
  }
}

void SdlWindow::SetIcon(const RgbaImage& icon) {
  if (!window_ || icon.width <= 0 || icon.height <= 0) return;
  // SDL copies the pixels; the surface only lends them.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_.get(), surface);
  SDL_FreeSurface(surface);
}

void SdlWindow::RequestAttention() {
  // Not every display has a way to ask (the error is of no use then).
  if (!window_) return;
  static_cast<void>(SDL_FlashWindow(window_.get(), SDL_FLASH_UNTIL_FOCUSED));
  // At once: the alarm that follows holds the screen for seconds, and with
  // QUIT the program may end before the next present would send it.
  FlushX11(window_.get());
}

void SdlWindow::FollowScreenSaver() {
  const std::optional<bool> hold_off = screensaver_.Follow(CoversItsDisplay(window_.get()));
  if (!hold_off) return;
  if (*hold_off) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
    LiftX11ScreenSaverSuspension(window_.get());
  }
}

void SdlWindow::Abandon() {
  link_.reset();
  if (sender_) sender_->Abandon();
  static_cast<void>(window_.release());
  surface_ = nullptr;
  video_.Abandon();
}

bool SdlWindow::ReadServerSize() {
  if (!sender_) return false;
  X11Sender::Size size;
  if (const std::optional<X11Sender::Size> on_server = sender_->SizeOnServer()) {
    size = *on_server;
  } else {
    SDL_GetWindowSize(window_.get(), &size.width, &size.height);
  }
  if (size.width == server_size_.width && size.height == server_size_.height) return false;
  server_size_ = size;
  return true;
}

bool SdlWindow::RetargetOwnPixels() {
  if (own_ && own_->w == server_size_.width && own_->h == server_size_.height) return false;
  own_.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(server_size_.width, 1),
                                            std::max(server_size_.height, 1), 32,
                                            SDL_PIXELFORMAT_XRGB8888));
  surface_ = own_.get();
  if (surface_ == nullptr) return false;
  surface_format_ = surface_->format->format;
  view_.Resize(surface_->w, surface_->h);
  shadow_.reset();
  view_.SetLayout(LayoutOf(*surface_->format));
  return true;
}

bool SdlWindow::Retarget() {
  if (sender_) return RetargetOwnPixels();
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (surface == nullptr) {
    surface_ = nullptr;
    return false;
  }
  if (surface == surface_ && surface->w == view_.width() && surface->h == view_.height() &&
      surface->format->format == surface_format_) {
    return false;
  }
  surface_ = surface;
  surface_format_ = surface->format->format;
  view_.Resize(surface->w, surface->h);
  shadow_.reset();
  if (ScalerCanDraw(*surface->format)) {
    view_.SetLayout(LayoutOf(*surface->format));
  } else {
    shadow_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888));
    if (shadow_) view_.SetLayout(LayoutOf(*shadow_->format));
  }
  return true;
}

void SdlWindow::RedrawAll() {
  Retarget();
  const Rect all = view_.whole();
  Draw(std::span(&all, 1));
}

void SdlWindow::Draw(std::span<const Rect> areas) {
  if (surface_ == nullptr || areas.empty()) return;
  SDL_Surface* target = shadow_ ? shadow_.get() : surface_;
  if (target == surface_ && !ScalerCanDraw(*surface_->format)) return;  // no shadow to be had
  const bool lock = SDL_MUSTLOCK(target);
  if (lock && SDL_LockSurface(target) != 0) return;
  const PixelTarget pixels{static_cast<std::uint32_t*>(target->pixels), target->pitch / 4,
                           target->w, target->h};
  std::vector<Rect> drawn;
  drawn.reserve(areas.size());
  for (const Rect& area : areas) {
    const Rect clipped = area.intersected(view_.whole());
    if (clipped.empty()) continue;
    view_.Draw(clipped, pixels);
    drawn.push_back(clipped);
  }
  if (lock) SDL_UnlockSurface(target);
  if (drawn.empty()) return;
  std::vector<SDL_Rect> rects;
  rects.reserve(drawn.size());
  for (const Rect& area : drawn) rects.push_back(ToSdl(area));
  if (shadow_) {
    for (SDL_Rect& rect : rects) {
      SDL_Rect dest = rect;
      SDL_BlitSurface(shadow_.get(), &rect, surface_, &dest);
    }
  }
  if (!own_ || !sender_->Send(*surface_, drawn)) {
    // One call for all of them: SDL sends each and then waits for the display once.
    SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
  }
}

}  // namespace velm
